"""Checks of "ServicesRoom" played on its own: its lines, and its picture:
the room's clear colour around its lamp, an unlit ball in the middle."""

import sample_run

CLEAR = (128, 102, 77)  # (0.5, 0.4, 0.3)
LAMP = (242, 217, 77)  # (0.95, 0.85, 0.3), unlit


def check_log(lines):
    return sample_run.expect_lines(lines, [
        "ServicesRoom: played on its own, lamp found",
        "ServicesRoom: done after 10 frames",
    ])


def check_picture(path):
    return sample_run.check_colours(path, [
        ("top left corner", (0, 959), CLEAR),
        ("bottom right corner", (1279, 0), CLEAR),
        ("the lamp", (640, 480), LAMP),
    ])
