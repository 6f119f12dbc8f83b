"""Checks of "Meshes": the probe's lines (Scripts/Meshes/MeshProbe.cs) and the
picture. The spheres stored at compression levels 1 ("Fine") and 3
("Coarse") read back with the vertex and triangle counts of the uncompressed
"Raw" and their vertices within the quantisation (20 and 10 bits over the
sphere's range of 1); a render inside a frame of statistics draws the row of
20 cubes as one dynamic batch of 20 objects (nothing else in the scene
batches: the spheres have too many vertices, the uploaded cube keeps no
indices in memory). In the picture each sphere's disc, projected from the
camera, is covered up to its rim, the compressed spheres' colours match
those of "Raw" at the same offsets from their centres, and every cube of the
batched row shows its colour at its projected centre."""

import math
import re

import sample_run

WIDTH, HEIGHT = 1280, 960
CLEAR = (13, 13, 20)  # (0.05, 0.05, 0.08)
BATCH = (77, 230, 102)  # (0.3, 0.9, 0.4)
MIDDLE = (140, 102, 128)  # the gradient halfway up the sphere
CAMERA_Z = -8.0
FOCAL = (HEIGHT / 2) / math.tan(math.radians(30))
RADIUS = 0.5
SPHERES = {"Raw": -2.5, "Fine": 0.0, "Coarse": 2.5}
ERROR_LIMITS = {"Fine": 1e-4, "Coarse": 4e-3}
RIM = 2.0
COLOUR_TOLERANCE = 12

RAW_LINE = re.compile(r"^Meshes: Raw vertices (\d+) triangles (\d+)$")
BATCH_LINE = "Meshes: Batch dynamic batches 1 objects 20"
COMPRESSED_LINE = re.compile(r"^Meshes: (Fine|Coarse) vertices (\d+) triangles (\d+) error ([-+0-9.Ee]+|Infinity)$")


def check_log(lines):
    lines, problems = sample_run.checker("Meshes_Upload").split_log(lines)
    raw = None
    compressed = {}
    problems += sample_run.expect_lines(lines, [BATCH_LINE])
    for line in sample_run.scene_lines(lines, "Meshes"):
        if line == BATCH_LINE:
            continue
        match = RAW_LINE.match(line)
        if match:
            raw = (int(match.group(1)), int(match.group(2)))
            continue
        match = COMPRESSED_LINE.match(line)
        if match:
            compressed[match.group(1)] = (int(match.group(2)), int(match.group(3)), float(match.group(4)))
            continue
        problems.append("unexpected line %r" % line)
    if raw is None:
        return problems + ["no line of the mesh Raw"]
    if raw[0] == 0 or raw[1] == 0:
        problems.append("Raw has %d vertices and %d triangles" % raw)
    for name, limit in sorted(ERROR_LIMITS.items()):
        if name not in compressed:
            problems.append("no line of the mesh %s" % name)
            continue
        vertices, triangles, error = compressed[name]
        if (vertices, triangles) != raw:
            problems.append("%s has %d vertices and %d triangles, Raw %d and %d" % ((name, vertices, triangles) + raw))
        if not error < limit:
            problems.append("%s's vertices are %g from Raw's, not below %g" % (name, error, limit))
    return problems


def project(x, y, z):
    """The pixel (x, y counted from the bottom row) of a point in front of the camera."""
    depth = z - CAMERA_Z
    return WIDTH / 2 + x * FOCAL / depth, HEIGHT / 2 + y * FOCAL / depth


def ray_hits_sphere(px, py, centre_x):
    """Whether the camera's ray through pixel position (px, py) meets the sphere."""
    direction = ((px - WIDTH / 2) / FOCAL, (py - HEIGHT / 2) / FOCAL, 1.0)
    to_centre = (centre_x, 0.0, -CAMERA_Z)
    along = sum(a * b for a, b in zip(direction, to_centre)) / sum(a * a for a in direction)
    closest = [c - along * d for c, d in zip(to_centre, direction)]
    return math.sqrt(sum(c * c for c in closest)) <= RADIUS


def rim_distance(centre, angle, centre_x):
    """How far from the projected centre, along angle, the sphere's outline lies."""
    low, high = 0.0, 200.0
    for _ in range(40):
        middle = (low + high) / 2
        point = (centre[0] + middle * math.cos(angle), centre[1] + middle * math.sin(angle))
        if ray_hits_sphere(point[0], point[1], centre_x):
            low = middle
        else:
            high = middle
    return low


def differs(colour, background, tolerance=24):
    return any(abs(a - b) > tolerance for a, b in zip(colour, background))


def check_picture(path):
    problems = sample_run.check_colours(path, [("the top left corner", (0, HEIGHT - 1), CLEAR)])
    if problems:
        return problems
    problems += sample_run.checker("Meshes_Upload").check_picture(path)
    centres = {name: project(x, 0.0, 0.0) for name, x in SPHERES.items()}
    for name, x in sorted(SPHERES.items()):
        centre = centres[name]
        inside, outside = [], []
        for step in range(24):
            angle = math.radians(15 * step)
            rim = rim_distance(centre, angle, x)
            for distance, points in ((rim - RIM - 0.5, inside), (rim + RIM + 0.5, outside)):
                points.append((int(round(centre[0] + distance * math.cos(angle))),
                               int(round(centre[1] + distance * math.sin(angle)))))
        _, inner = sample_run.pixels(path, inside)
        _, outer = sample_run.pixels(path, outside)
        for point, colour in zip(inside, inner):
            if not differs(colour, CLEAR):
                problems.append("%s: %s inside the rim shows the background" % (name, point))
        for point, colour in zip(outside, outer):
            if differs(colour, CLEAR):
                problems.append("%s: %s outside the rim shows %s" % (name, point, colour))
    _, (middle,) = sample_run.pixels(path, [(int(centres["Raw"][0]), int(centres["Raw"][1]))])
    if not sample_run.near(MIDDLE, middle, COLOUR_TOLERANCE):
        problems.append("Raw's middle is %s, not the gradient's middle %s" % (middle, MIDDLE))

    offsets = [(dx, dy) for dx in range(-30, 31, 10) for dy in range(-30, 31, 10) if dx * dx + dy * dy <= 900]
    raw_points = [(int(round(centres["Raw"][0] + dx)), int(round(centres["Raw"][1] + dy))) for dx, dy in offsets]
    _, raw_colours = sample_run.pixels(path, raw_points)
    for name in ("Fine", "Coarse"):
        points = [(int(round(centres[name][0] + dx)), int(round(centres[name][1] + dy))) for dx, dy in offsets]
        _, colours = sample_run.pixels(path, points)
        for offset, colour, reference in zip(offsets, colours, raw_colours):
            if not sample_run.near(reference, colour, COLOUR_TOLERANCE):
                problems.append("%s at offset %s is %s, Raw %s" % (name, offset, colour, reference))

    cubes = [project(-4.75 + 0.5 * i, -2.0, 0.0) for i in range(20)]
    _, colours = sample_run.pixels(path, [(int(round(x)), int(round(y))) for x, y in cubes])
    for index, colour in enumerate(colours):
        if not sample_run.near(BATCH, colour):
            problems.append("Batch %d's centre is %s, not %s" % (index, colour, BATCH))
    return problems
