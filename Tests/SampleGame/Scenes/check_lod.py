"""Checks of "LOD": the levels the camera drew at each of the probe's places
(Scripts/LOD/LODProbe.cs), from the renderers' visibility, and the pictures
of those places: the red pillar of LOD 0 near, the wooden crate of LOD 1 in
the middle, the yellow slab of LOD 2 far, nothing beyond, and the pillar
again in the scene's own picture, taken back near. The boxes are lit and
textured, standing on a grass field at y -0.9 under a gradient sky: a box's
pixels are the warm ones (red the largest channel, well above blue; the
grass is green and the sky blue, sample_run.is_warm), and each picture's silhouette,
the box round them, is measured against the box's corners projected from that
distance (60 degrees of view). The middle of the front face shows the level's
own look (the mean of a patch), the top left corner the sky and the bottom
left one the grass."""

import math
import os

import pictures
import sample_run

WIDTH, HEIGHT = 1280, 960
EDGE_TOLERANCE = 4
GROUND = -0.9
TAN_HALF_FOV = math.tan(math.radians(30.0))
PATCH = 24
SKY = (104, 145, 212)
GRASS = (80, 122, 41)

# name: ((width, height, depth), the mean of the front face's middle patch) of each level's box.
LEVELS = {
    "Pillar": ((0.6, 1.8, 0.6), (176, 60, 41)),
    "Cube": ((1.2, 1.2, 1.2), (98, 66, 35)),
    "Slab": ((1.8, 0.6, 0.6), (167, 151, 39)),
}

LINES = [
    "LOD: group of 3 levels, size 2.00: LOD 0 above 0.50 Pillar LOD 1 above 0.25 Cube LOD 2 above 0.10 Slab",
    # A group of size 2 at distance d stands 2 / (d x 2 tan 30) high on screen.
    "LOD: at 2.50 drew Pillar (LOD 0)",
    "LOD: at 5.00 drew Cube (LOD 1)",
    "LOD: at 10.00 drew Slab (LOD 2)",
    "LOD: at 25.00 drew nothing",
]

# The extra captures by suffix, and the scene's own picture (suffix None):
# the camera's distance and the level it shows.
PICTURES = [("near", 2.5, "Pillar"), ("middle", 5.0, "Cube"), ("far", 10.0, "Slab"), ("beyond", 25.0, None),
            (None, 2.5, "Pillar")]


def check_log(lines):
    problems = sample_run.expect_lines(lines, LINES)
    order = [line for line in sample_run.scene_lines(lines, "LOD") if line in LINES]
    if order != [line for line in LINES if line in order]:
        problems.append("the lines come in another order")
    return problems


def project(point, distance):
    """(x, y counted from the bottom row) of a world point, the camera at (0, 0, -distance) looking along +z."""
    depth = point[2] + distance
    scale = (HEIGHT / 2) / (depth * TAN_HALF_FOV)
    return WIDTH / 2 + point[0] * scale, HEIGHT / 2 + point[1] * scale


def expected_box(distance, level):
    """(left, bottom, right, top) of the level's box standing on the field at
    the origin seen from distance: the bounds of its corners projected."""
    (width, height, depth), _ = LEVELS[level]
    corners = [project((sx * width / 2, GROUND + sy * height, sz * depth / 2), distance)
               for sx in (-1, 1) for sy in (0, 1) for sz in (-1, 1)]
    return (int(round(min(x for x, _ in corners))), int(round(min(y for _, y in corners))),
            int(round(max(x for x, _ in corners))), int(round(max(y for _, y in corners))))


def warm_box(rows, channels, width, height):
    """(left, bottom, right, top) of the warm pixels, y counted from the bottom; None without one."""
    return pictures.bounds((width, height, channels, rows), sample_run.is_warm, step=1)[0]


def check_picture(path):
    problems = []
    for suffix, distance, level in PICTURES:
        picture = path if suffix is None else sample_run.extra_picture(path, suffix)
        label = suffix or "back near"
        if not picture or not os.path.isfile(picture):
            problems.append("%s: no picture at %s" % (label, picture))
            continue
        width, height, channels, rows = sample_run.read_picture(picture)
        if (width, height) != (WIDTH, HEIGHT):
            problems.append("%s: picture size %dx%d" % (label, width, height))
            continue
        looks = [("the sky at the top left", (0, 0), SKY, 10),
                 ("the grass at the bottom left", (0, HEIGHT - PATCH), GRASS, 24)]
        if level is not None:
            (_, box_height, depth), look = LEVELS[level]
            x, y = project((0.0, GROUND + box_height / 2, -depth / 2), distance)
            looks.append(("the %s's front" % level.lower(), (int(x) - 4, HEIGHT - 1 - int(y) - 4), look, 16))
        for name, (left, top), expected, tolerance in looks:
            size = 9 if name.endswith("front") else PATCH
            colour = sample_run.patch_mean(rows, channels, left, top, size)
            if not sample_run.near(expected, colour, tolerance):
                problems.append("%s: %s is %s on average, not %s" % (label, name, colour, expected))
        found = warm_box(rows, channels, width, height)
        if level is None:
            if found is not None:
                problems.append("%s: something is drawn at %s" % (label, found))
            continue
        want = expected_box(distance, level)
        if found is None or any(abs(a - b) > EDGE_TOLERANCE for a, b in zip(found, want)):
            problems.append("%s: the silhouette covers %s, not the %s's %s" % (label, found, level.lower(), want))
    return problems
