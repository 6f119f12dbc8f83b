"""Checks of "VR" (Scripts/VR/VR.cs): played with "-vrmode split" (case
Split) the split device is made and enabled, has no tracking, turns off on
request and refuses to turn back on in a project without VR support; played
without it (the row's own case and the tour) the null device stays, off.
The last frame is drawn in mono either way: one white bar run across the
middle row, centred, black elsewhere."""

import os

import sample_run

CREATED = "[VRDevice] Successfully created device split."
REFUSED = ("Virtual Reality is not supported in this project. "
           "Enable Virtual Reality Supported in Player Settings.")
SPLIT_LINES = [
    "VR: device 2 family split present True enabled True",
    "VR: head 0 0 0",
]
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


def scene_part(lines):
    """The log from the scene's start to its end (the tour plays others)."""
    start = [i for i, line in enumerate(lines) if line.startswith("Playing scene ") and line.endswith('"VR"')]
    return lines[start[0]:] if start else lines


def check_log(lines):
    part = scene_part(lines)
    vr = [line for line in part if line.startswith("VR: ")]
    problems = []
    if CREATED in lines:
        problems += sample_run.expect_lines(part, SPLIT_LINES)
        if len([line for line in lines if line == REFUSED]) != 1:
            problems.append("not one refusal warning when the scene turns VR back on")
    else:
        if not vr or not vr[0].startswith("VR: device 0 ") or not vr[0].endswith(" present False enabled False"):
            problems.append("the null device does not answer on the first frame: %s" % vr[:1])
    if [line for line in vr if line.startswith("VR: enabled ")] != ["VR: enabled False", "VR: enabled False"]:
        problems.append("VR was not off after turning it off, or came back on: %s" % vr)
    return problems


def white_runs(path, row):
    """The width of the picture and the [first, last] columns of each white
    run in a row (counted from the bottom)."""
    width, height, channels, rows = sample_run.read_picture(path)
    pixels = rows[height - 1 - row]
    runs = []
    for x in range(width):
        white = all(abs(c - 255) <= 24 for c in pixels[x * channels:x * channels + 3])
        if white and runs and runs[-1][1] == x - 1:
            runs[-1][1] = x
        elif white:
            runs.append([x, x])
    return width, runs


def check_picture(path):
    if not path or not os.path.isfile(path):
        return ["no picture at %s" % path]
    width, runs = white_runs(path, 480)
    if len(runs) != 1:
        return ["the middle row holds %d white runs, not one: %s" % (len(runs), runs)]
    centre = (runs[0][0] + runs[0][1]) / 2.0
    if abs(centre - (width - 1) / 2.0) > 3:
        return ["the bar's run is centred at x %.1f, not in the middle" % centre]
    return sample_run.check_colours(path, [("black left of the bar", (100, 480), BLACK),
                                           ("black right of the bar", (1180, 480), BLACK)])


def split_device(samples, play_once):
    """The player made to load the split device on its command line."""
    result = sample_run.run(samples, "VR", options=("-batchmode", "-vrmode", "split"))
    problems = [] if result["status"] == 0 else ["exit status %s" % result["status"]]
    lines = result["lines"]
    if CREATED not in lines:
        problems.append("no line saying the split device was made")
    problems += check_log(lines)
    problems += check_picture(sample_run.capture_of(lines, "VR"))
    if problems:
        print(sample_run.log_tail(lines))
    return problems


CASES = {"Split": split_device}
