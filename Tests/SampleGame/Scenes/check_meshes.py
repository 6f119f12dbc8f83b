"""Checks of "Meshes": the probe's lines (Scripts/Meshes/MeshProbe.cs) and the
picture. The spheres stored at compression levels 1 ("Fine") and 3
("Coarse") read back with the vertex and triangle counts of the uncompressed
"Raw" and their vertices within the quantisation (20 and 10 bits over the
sphere's range of 1); a render inside a frame of statistics draws the row of
20 cubes as one dynamic batch of 20 objects (nothing else in the scene
batches: the spheres have too many vertices, the uploaded cube keeps no
indices in memory). The spheres are lit, from red at their feet to gold at
their tops, over a grass field under a gradient sky, on grey stone posts: a
sphere's pixels are the warm ones (red the largest channel, well above blue).
In the picture each sphere's disc, projected from the camera, is warm up to
its rim and not beyond it, the compressed spheres' colours match those of
"Raw" at the same points of their surfaces (facing alike, and the spheres
take no shadows, so they are lit alike), every cube of the batched row shows its lit green
paint at its projected centre, and the top left corner shows the sky."""

import math
import re

import sample_run

# The reports the scene makes on purpose (sample_run.check_reports): the
# uploaded mesh's vertices read after it was made unreadable.
EXPECTED_REPORTS = ("Not allowed to access vertices on mesh 'Uploaded Cube'",)

WIDTH, HEIGHT = 1280, 960
# The painted cubes' front faces at their centres, lit by the sun: the mean
# of the 5 x 5 pixels there (the brushed paint's texels vary by a dozen levels
# from pixel to pixel, their mean by a few).
BATCH = (59, 180, 82)
BATCH_PATCH = 5
BATCH_TOLERANCE = 6
# The gradient halfway up the sphere, where it faces the camera, lit.
MIDDLE = (162, 100, 25)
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


def is_sphere(colour):
    # The sun saturates the gold top to (255, 255, b).
    r, g, b = colour
    return r >= g and r > b and r - b >= 0.3 * r and r >= 20


def check_picture(path):
    problems = sample_run.check_colours(path, [])
    if problems:
        return problems
    _, (corner,) = sample_run.pixels(path, [(0, HEIGHT - 1)])
    if not (corner[2] > corner[0] and corner[2] > corner[1]):
        problems.append("the top left corner is %s, not the sky's blue" % (corner,))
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
            if not is_sphere(colour):
                problems.append("%s: %s inside the rim shows %s, not the sphere" % (name, point, colour))
        for point, colour in zip(outside, outer):
            if is_sphere(colour):
                problems.append("%s: %s outside the rim shows the sphere's %s" % (name, point, colour))
    _, (middle,) = sample_run.pixels(path, [(int(centres["Raw"][0]), int(centres["Raw"][1]))])
    if not sample_run.near(MIDDLE, middle, COLOUR_TOLERANCE):
        problems.append("Raw's middle is %s, not the gradient's middle %s" % (middle, MIDDLE))

    # The same points of the three surfaces face the same way, so the sun
    # lights them alike wherever the camera sees them from: points of the
    # front within 50 degrees of the camera's axis.
    normals = []
    for ring in range(0, 50, 10):
        for step in range(0, 360, 30 if ring else 360):
            tilt, turn = math.radians(ring), math.radians(step)
            normals.append((math.sin(tilt) * math.cos(turn), math.sin(tilt) * math.sin(turn), -math.cos(tilt)))

    def surface_points(name):
        x = SPHERES[name]
        return [tuple(int(round(v)) for v in project(x + RADIUS * n[0], RADIUS * n[1], RADIUS * n[2]))
                for n in normals]

    _, raw_colours = sample_run.pixels(path, surface_points("Raw"))
    for name in ("Fine", "Coarse"):
        _, colours = sample_run.pixels(path, surface_points(name))
        for normal, colour, reference in zip(normals, colours, raw_colours):
            if not sample_run.near(reference, colour, COLOUR_TOLERANCE):
                problems.append("%s at the normal (%.2f, %.2f, %.2f) is %s, Raw %s" % ((name,) + normal +
                                                                                      (colour, reference)))

    cubes = [project(-4.75 + 0.5 * i, -2.0, 0.0) for i in range(20)]
    width, height, channels, rows = sample_run.read_picture(path)
    half = BATCH_PATCH // 2
    for index, (x, y) in enumerate(cubes):
        left, top = int(round(x)) - half, height - 1 - int(round(y)) - half
        colour = sample_run.patch_mean(rows, channels, left, top, BATCH_PATCH)
        if not sample_run.near(BATCH, colour, BATCH_TOLERANCE):
            problems.append("Batch %d's centre is %s on average, not %s" % (index, colour, BATCH))
    return problems
