"""Checks of the first scene, "Main", as the tour plays it (its own cases are
player-plays.sh and player-captures.sh): its start line, the spinner's first
report, and its picture of the last frame: the clear colour above the
horizon, the lit ground below it, the red spinner in the middle."""

import sample_run

# The reports the scene makes on purpose (sample_run.check_reports): the
# frame-10 exception of its thrower script.
EXPECTED_REPORTS = ("InvalidOperationException: The sample throws on frame 10",)

CLEAR = (51, 77, 128)  # the camera's background (0.2, 0.3, 0.5)
GROUND = (59, 137, 59)  # the ground (0.3, 0.7, 0.3) lit at sin 50 degrees


def check_log(lines):
    return sample_run.expect_lines(lines, [
        'Sample started: product "Sample Game", scene "Main"',
        "Frame 60 (frame count 60): spinner at 54.0 degrees",
    ])


def check_picture(path):
    problems = sample_run.check_colours(path, [
        ("top left corner", (0, 959), CLEAR),
        ("top right corner", (1279, 959), CLEAR),
        ("bottom left corner", (0, 0), GROUND),
        ("bottom right corner", (1279, 0), GROUND),
    ])
    if not problems:
        _, (centre,) = sample_run.pixels(path, [(640, 500)])
        if not (centre[0] > centre[1] + 40 and centre[0] > centre[2] + 40):
            problems.append("the middle is %s, not the red spinner" % (centre,))
    return problems
