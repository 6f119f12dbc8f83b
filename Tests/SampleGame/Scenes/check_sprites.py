"""Checks of "Sprites": the probe's line (Scripts/Sprites/SpriteProbe.cs) and
the two pictures, with positions projected from the orthographic camera
(size 3, so 160 pixels per unit on a 1280 x 960 picture, centred on the
origin). In the first picture the sorting orders 2, 0 and 1 put "Red" over
"Green" from -0.5 to 0 and "Blue" over it from 0 to 0.5, so no green shows
(drawn in hierarchy order, green would show from -0.5 to 0.5); the orange
disc's centre shows its tint and the corners of its rectangle the background
(its mesh is traced from the disc); the centre of every sprite of "Crowd"
shows red. In the last picture "Green", raised to order 5, covers -0.5 to
0.5. A render of the camera makes a few draw calls, not one per sprite: the
crowd's 400 sprites of one material batch."""

import re

import sample_run

WIDTH, HEIGHT = 1280, 960
PIXELS_PER_UNIT = HEIGHT / 2 / 3.0
TOLERANCE = 10
BLACK = (0, 0, 0)
RED = (255, 0, 0)
GREEN = (0, 255, 0)
BLUE = (0, 0, 255)
ORANGE = (255, 128, 0)
DISC = (2.0, 1.5)
CROWD = [(-1.9 + 0.2 * i, -2.95 + 0.1 * j) for j in range(20) for i in range(20)]

LINES = ["Sprites: orders 2 0 1"]
DRAW_CALLS_LINE = re.compile(r"^Sprites: a render makes (\d+) draw calls$")
# Every sprite shares the material and the atlas, so the sorted renderers make
# one batch, drawn in one pass (one draw call); a sort that split them would
# still make only a few. One draw per sprite would be over 400.
MOST_DRAW_CALLS = 12


def check_log(lines):
    problems = sample_run.expect_lines(lines, LINES)
    draw_calls = None
    for line in sample_run.scene_lines(lines, "Sprites"):
        match = DRAW_CALLS_LINE.match(line)
        if match:
            draw_calls = int(match.group(1))
        elif line not in LINES:
            problems.append("unexpected line %r" % line)
    if draw_calls is None:
        problems.append("no line of the draw calls")
    elif not 1 <= draw_calls <= MOST_DRAW_CALLS:
        problems.append("a render makes %d draw calls, not 1 to %d" % (draw_calls, MOST_DRAW_CALLS))
    return problems


def pixel(x, y):
    """The pixel (y counted from the bottom row) of a point of the plane z = 0."""
    return int(round(WIDTH / 2 + x * PIXELS_PER_UNIT - 0.5)), int(round(HEIGHT / 2 + y * PIXELS_PER_UNIT - 0.5))


def colour_problems(path, expectations):
    if not path:
        return ["no picture"]
    try:
        size, values = sample_run.pixels(path, [pixel(x, y) for _, (x, y), _ in expectations])
    except (ValueError, IndexError, OSError) as error:
        return ["%s is not a readable PNG: %s" % (path, error)]
    if size != (WIDTH, HEIGHT):
        return ["picture size %dx%d, not %dx%d" % (size + (WIDTH, HEIGHT))]
    problems = []
    for (name, point, colour), value in zip(expectations, values):
        if not sample_run.near(colour, value, TOLERANCE):
            problems.append("%s at %s is %s, not %s" % (name, point, value, colour))
    return problems


def check_picture(path):
    first = sample_run.extra_picture(path, "ordered")
    expectations = [
        ("red over green", (-0.25, 0.0), RED),
        ("red alone", (-0.75, 0.0), RED),
        ("blue over green", (0.25, 0.0), BLUE),
        ("blue alone", (0.75, 0.0), BLUE),
        ("the disc's centre", DISC, ORANGE),
    ]
    for dx in (-0.47, 0.47):
        for dy in (-0.47, 0.47):
            expectations.append(("a corner of the disc's rectangle", (DISC[0] + dx, DISC[1] + dy), BLACK))
    for index, centre in enumerate(CROWD):
        expectations.append(("the centre of Crowd %d" % index, centre, RED))
    problems = ["first picture: " + p for p in colour_problems(first, expectations)]
    if first:
        # No green anywhere along the row's middle.
        xs = [-1.2 + 0.01 * i for i in range(241)]
        try:
            _, values = sample_run.pixels(first, [pixel(x, 0.0) for x in xs])
            greens = [x for x, value in zip(xs, values) if sample_run.near(GREEN, value, 100) and value[1] > 128]
            if greens:
                problems.append("first picture: green shows at x from %.2f to %.2f" % (min(greens), max(greens)))
        except (ValueError, IndexError, OSError) as error:
            problems.append("first picture unreadable: %s" % error)

    last = [
        ("green raised", (-0.4, 0.0), GREEN),
        ("green raised", (-0.1, 0.0), GREEN),
        ("green raised", (0.1, 0.0), GREEN),
        ("green raised", (0.4, 0.0), GREEN),
        ("red beside it", (-0.75, 0.0), RED),
        ("blue beside it", (0.75, 0.0), BLUE),
    ]
    problems += ["last picture: " + p for p in colour_problems(path, last)]
    return problems
