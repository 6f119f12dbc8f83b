"""Checks of "MissingShader" (Scripts/MissingShader/MissingShaderProbe.cs): a
build that left out the shader of the box's material plays on; the log names
the material and the missing shader, the material answers the error shader,
and the picture shows the box in the error shader's magenta on the lit ground.
The graphics settings' preloaded variant collection was warmed up when the
graphics started."""

import re

import sample_run

LINES = [
    'MissingShader: material "Box Paint" draws with "Hidden/InternalErrorShader", supported False',
    'MissingShader: preloaded collection "Preloaded Variants" of 1 shader, 1 variant, warmed up True',
    "MissingShader: done after 3 frames",
]
# The scene's shared assets are "sharedassets<build index>.assets".
MISSING = re.compile(r'^The material "Box Paint" refers to a shader the build does not hold '
                     r'\(path ID 900000 of "sharedassets\d+\.assets"\): it draws with the error shader\.$')
CLEAR = (51, 51, 51)  # (0.2, 0.2, 0.2)
ERROR = (255, 0, 255)
# The ground: albedo (0.3, 0.7, 0.3) under the sun 50 degrees down.
GROUND = (59, 137, 59)


def check_log(lines):
    problems = sample_run.expect_lines(lines, LINES)
    if len([line for line in lines if MISSING.match(line)]) != 1:
        problems.append("no single line naming the material and its missing shader")
    return problems


def check_picture(path):
    return sample_run.check_colours(path, [
        ("the clear colour at the top left", (0, 959), CLEAR),
        ("the box drawn with the error shader", (640, 600), ERROR),
        ("the ground, drawn with its own shader", (640, 100), GROUND),
    ])
