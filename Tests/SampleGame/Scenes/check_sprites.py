"""Checks of "Sprites": the probe's line (Scripts/Sprites/SpriteProbe.cs) and
the two pictures, with positions projected from the orthographic camera
(size 3, so 160 pixels per unit on a 1280 x 960 picture, centred on the
origin). In the first picture the sorting orders 2, 0 and 1 put "Red" over
"Green" from -0.5 to 0 and "Blue" over it from 0 to 0.5, so no green shows
(drawn in hierarchy order, green would show from -0.5 to 0.5); the orange
disc's centre shows its tint and the corners of its rectangle the sky behind
it (its mesh is traced from the disc); the centre of every sprite of "Crowd"
shows red. In the last picture "Green", raised to order 5, covers -0.5 to
0.5. A render of the camera makes a few draw calls, not one per sprite: the
crowd's 400 sprites of one material batch.

Behind every sprite, in both pictures, the backdrop shows where no sprite
stands: written after the sprites in their own plane, its negative sorting
orders keep it behind them (the sprites' pixels above show it) and the turf
in front of the landscape (the grass, a painted texture, shows where the
landscape's smooth near hills would otherwise). Its
landscape (8 x 4 units centred on (0, 1), so v = (y + 1) / 4 of its height)
shows the sky graded from the day's horizon tone at v = 0.3 to its zenith
tone at the top, the flat haze of the far hills between the near ridge (at
most v = 0.29) and the far one (at least v = 0.375), and the near hills'
shading below; the turf's grass runs along y = -0.75 beside and between the
sprites, the soil below it down to the frame's bottom.
"""

import re

import pictures
import sample_run

WIDTH, HEIGHT = 1280, 960
PIXELS_PER_UNIT = HEIGHT / 2 / 3.0
TOLERANCE = 10
RED = (255, 0, 0)
GREEN = (0, 255, 0)
BLUE = (0, 0, 255)
ORANGE = (255, 128, 0)
DISC = (2.0, 1.5)
# The backdrop's painted tones (SampleLook::Landscape, SampleLook::Day).
ZENITH = (0.22, 0.42, 0.78)
HORIZON = (0.74, 0.83, 0.92)
HAZE = (0.5, 0.64, 0.62)
HILL_FOOT = (0.2, 0.4, 0.16)
HILL_CREST = (0.36, 0.56, 0.24)
# Points where no sprite stands.
SKY_POINTS = [(-3.97, 2.97), (3.97, 2.97), (0.0, 2.8), (2.0, 2.6), (-2.0, 2.0), (3.5, 1.6), (0.0, 1.4), (-3.5, 1.2)]
HILL_XS = (-3.5, -2.5, -1.5, 1.5, 2.5, 3.5)
FAR_HILLS_Y = 0.32
NEAR_HILLS_YS = (-0.3, -0.42)
GRASS_POINTS = [(-3.5, -0.75), (-2.5, -0.75), (0.0, -0.75), (2.5, -0.75), (3.5, -0.75)]
SOIL_POINTS = [(x, y) for y in (-1.3, -2.2, -2.85) for x in (-3.5, -2.5, 2.5, 3.5)]
# Half the side of the patches of grass and soil looked at, in pixels, and
# the share of each patch that must show its kind: pebbles of grey stone lie
# in the soil.
PATCH_HALF = 12
LEAST_GRASS = 0.9
LEAST_SOIL = 0.9
# The ground's paints vary from texel to texel (blades, pebbles, earth): over
# a patch its green levels spread at least this far, where the smooth shading
# of the near hills behind it, or a flat colour, spreads a few levels.
LEAST_SPREAD = 16
CROWD = [(-1.9 + 0.2 * i, -2.95 + 0.1 * j) for j in range(20) for i in range(20)]

LINES = ["Sprites: orders 2 0 1"]
DRAW_CALLS_LINE = re.compile(r"^Sprites: a render makes (\d+) draw calls$")
# Every sprite shares the material and the atlas, so the sorted renderers make
# one batch, drawn in one pass (one draw call); the backdrop's landscape, soil
# and turf, each of its own order and texture, add a batch each; a sort that
# split them would still make only a few. One draw per sprite would be over 400.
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


def levels(colour):
    return tuple(int(round(255 * c)) for c in colour)


def mix(a, b, t):
    t = min(max(t, 0.0), 1.0)
    return levels(x + (y - x) * t for x, y in zip(a, b))


def sky(y):
    """The landscape's sky at height y."""
    return mix(HORIZON, ZENITH, ((y + 1.0) / 4.0 - 0.3) / 0.7)


def near_hills(y):
    """The near hills' shade at height y."""
    return mix(HILL_FOOT, HILL_CREST, (y + 1.0) / 4.0 / 0.29)


def backdrop_expectations():
    expectations = [("the sky", point, sky(point[1])) for point in SKY_POINTS]
    expectations += [("the far hills", (x, FAR_HILLS_Y), levels(HAZE)) for x in HILL_XS]
    expectations += [("the near hills", (x, y), near_hills(y)) for y in NEAR_HILLS_YS for x in HILL_XS]
    return expectations


def is_soil(rgb):
    return sample_run.is_warm(rgb) and not pictures.grass_green(rgb)


def ground_problems(path):
    """The turf's grass and the soil in their patches."""
    problems = []
    for what, points, predicate, least in (("the turf's grass", GRASS_POINTS, pictures.grass_green, LEAST_GRASS),
                                           ("the soil", SOIL_POINTS, is_soil, LEAST_SOIL)):
        for point in points:
            patch = pictures.around(pixel(*point), PATCH_HALF)
            found = pictures.share(path, predicate, patch)
            if found < least:
                problems.append("%s at %s covers %.2f of its patch, not at least %.2f" % (what, point, found, least))
            greens = [rgb[1] for _, _, rgb in pictures.scan(path, patch)]
            if max(greens) - min(greens) < LEAST_SPREAD:
                problems.append("%s at %s is flat: its green levels spread %d, not at least %d" %
                                (what, point, max(greens) - min(greens), LEAST_SPREAD))
    return problems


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
            corner = (DISC[0] + dx, DISC[1] + dy)
            expectations.append(("the sky at a corner of the disc's rectangle", corner, sky(corner[1])))
    for index, centre in enumerate(CROWD):
        expectations.append(("the centre of Crowd %d" % index, centre, RED))
    problems = ["first picture: " + p for p in colour_problems(first, expectations + backdrop_expectations())]
    if first:
        problems += ["first picture: " + p for p in ground_problems(first)]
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
    problems += ["last picture: " + p for p in colour_problems(path, last + backdrop_expectations())]
    if path:
        problems += ["last picture: " + p for p in ground_problems(path)]
    return problems
