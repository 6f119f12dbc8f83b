"""Checks of "Physics2D" (Scripts/Physics2D/): the scene's probes' lines, and
its picture: the clear colour (the 2D colliders draw nothing)."""

import sample_run

CLEAR = (51, 64, 77)  # (0.2, 0.25, 0.3)


def check_log(lines):
    return sample_run.expect_lines(lines, [
        "Physics2D: done after 160 fixed steps",
    ])


def check_picture(path):
    return sample_run.check_colours(path, [
        ("the clear colour at the top left", (0, 959), CLEAR),
        ("the clear colour in the middle", (640, 480), CLEAR),
    ])
