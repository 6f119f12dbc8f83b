"""Checks of "ServicesRoom" played on its own: its lines, and its picture:
the gradient sky at the top left, the room's flagstone floor at the bottom
right and, in the middle, its lamp, a ball of lit yellow paint standing on
the floor before a brick wall (the mean of a patch at each place)."""

import sample_run

PATCH = 24
# name: (left, top counted from the top row) of a patch, its mean and the tolerance.
LOOKS = [
    ("the sky at the top left", (0, 0), (104, 145, 212), 10),
    ("the floor at the bottom right", (1280 - PATCH, 960 - PATCH), (107, 108, 114), 24),
    ("the lamp in the middle", (640 - PATCH // 2, 480 - PATCH // 2), (182, 165, 60), 16),
]


def check_log(lines):
    return sample_run.expect_lines(lines, [
        "ServicesRoom: played on its own, lamp found",
        "ServicesRoom: done after 10 frames",
    ])


def check_looks(path, looks, size=(1280, 960)):
    """Problems of a picture: its size, and the mean of each patch of looks."""
    try:
        width, height, channels, rows = sample_run.read_picture(path)
    except (ValueError, IndexError, OSError, TypeError) as error:
        return ["no readable picture at %s: %s" % (path, error)]
    if (width, height) != size:
        return ["picture size %dx%d" % (width, height)]
    problems = []
    for name, (left, top), expected, tolerance in looks:
        colour = sample_run.patch_mean(rows, channels, left, top, PATCH)
        if not sample_run.near(expected, colour, tolerance):
            problems.append("%s is %s on average, not %s" % (name, colour, expected))
    return problems


def check_picture(path):
    return check_looks(path, LOOKS)
