"""Checks of the first scene, "Main", as the tour plays it (its own cases are
player-plays.sh and player-captures.sh): its start line, the spinner's first
report, and its picture of the last frame: the clear colour above the
horizon, the lit ground below it, the red spinner in the middle, turned:
after 54 degrees its yellow band, across the top of its front face (which
spans the middle unturned), has gone left of the middle with that face."""

import pictures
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
    if not problems:
        problems += check_spinner_turn(path)
    return problems


def check_spinner_turn(path):
    area = (450, 380, 830, 620)
    band, hits = pictures.bounds(path, lambda rgb: pictures.hue_near(rgb, 57, spread=10, saturation=0.5, value=0.5),
                                 area, step=1)
    problems = []
    if band is None or hits < 400 or band[2] > 640:
        problems.append("the spinner's band: %d pixels in %s, not at least 400 left of the middle" % (hits, band))
    return problems
