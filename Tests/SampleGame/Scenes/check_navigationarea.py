"""Checks of "NavigationArea" played on its own (the floor's navigation data
that "Navigation" loads beside itself): its data loads with it, with nothing
said of the baked link it skips; and its picture: the area's clear colour
around its unlit marker."""

import sample_run

CLEAR = (77, 89, 51)  # (0.3, 0.35, 0.2)
MARKER = (230, 128, 51)  # (0.9, 0.5, 0.2), unlit


def check_log(lines):
    problems = sample_run.expect_lines(lines, [
        "NavigationArea: played on its own, floor True",
        "NavigationArea: done after 10 frames",
    ])
    problems += ["%r" % line for line in lines if "NavMesh" in line and ("failed" in line or "Failed" in line)]
    return problems


def check_picture(path):
    return sample_run.check_colours(path, [
        ("top left corner", (0, 959), CLEAR),
        ("bottom right corner", (1279, 0), CLEAR),
        ("the marker", (640, 480), MARKER),
    ])
