"""Checks of "Navigation" (Scripts/Navigation/NavigationProbe.cs): the walker,
the link and the blocker carry their navigation components in the player, no
agent fails to join, and the picture shows the camera's clear colour."""

import sample_run

LINES = [
    "Navigation: components Walker True, Link True, Blocker True",
    "Navigation: done after 3 frames",
]
CLEAR = (51, 51, 51)  # (0.2, 0.2, 0.2)


def check_log(lines):
    problems = sample_run.expect_lines(lines, LINES)
    if any("Failed to create agent" in line for line in lines):
        problems.append("an agent failed to join the crowd")
    return problems


def check_picture(path):
    return sample_run.check_colours(path, [
        ("the clear colour at the top left", (0, 959), CLEAR),
    ])
