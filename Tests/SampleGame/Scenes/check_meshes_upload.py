"""Checks of the objects of "Meshes" whose CPU copies are dropped
(Scenes/MeshesUpload.cpp, Scripts/Meshes/MeshUpload.cs): the upload's line and
the one refused read of its vertices in the log, and in the picture both
cubes, the run-time "Uploaded" and the stored "Unreadable", drawn where they
stand in their colours, lit: their device copies survive the dropped CPU
copies. A front face (facing -z) is lit by the sun, which shines from
-(0.32, -0.77, 0.56) in (1, 0.96, 0.88), over the ambient tone halfway
between the ground's and the sky's (Scenes/SceneLook.cpp)."""

import math
import re

import sample_run

WIDTH, HEIGHT = 1280, 960
CAMERA_Z = -8.0
FOCAL = (HEIGHT / 2) / math.tan(math.radians(30))
# The light a front face takes in each channel: the sun's colour times the
# cosine to it (0.557), plus the ambient (0.25, 0.26, 0.29).
FRONT_LIGHT = (0.807, 0.795, 0.780)
CUBES = {name: (place, tuple(int(round(c * k)) for c, k in zip(colour, FRONT_LIGHT)))
         for name, (place, colour) in {"Uploaded": ((-2.5, 2.2), (230, 200, 40)),
                                       "Unreadable": ((2.5, 2.2), (200, 60, 200))}.items()}
HALF_SIZE = 0.4  # the cubes are scaled to 0.8
COLOUR_TOLERANCE = 12

UPLOAD_LINE = "Meshes: uploaded readable False vertices 24"
REFUSED = "Not allowed to access vertices on mesh"
LINE = re.compile(r"^Meshes: uploaded ")


def split_log(lines):
    """The "Meshes:" lines of these objects' own checks taken out of lines,
    and the problems they show."""
    ours = [line for line in lines if LINE.match(line)]
    rest = [line for line in lines if not LINE.match(line)]
    problems = []
    if ours != [UPLOAD_LINE]:
        problems.append("the upload logged %r, not [%r]" % (ours, UPLOAD_LINE))
    refusals = sum(1 for line in lines if REFUSED in line)
    if refusals != 1:
        problems.append("%d lines %r, not one" % (refusals, REFUSED))
    return rest, problems


def check_picture(path):
    problems = []
    for name, ((x, y), colour) in sorted(CUBES.items()):
        # The front face, at z = -0.4, seen from the camera; a grid well inside it.
        depth = -HALF_SIZE - CAMERA_Z
        cx, cy = WIDTH / 2 + x * FOCAL / depth, HEIGHT / 2 + y * FOCAL / depth
        half = 0.6 * HALF_SIZE * FOCAL / depth
        points = [(int(round(cx + fx * half)), int(round(cy + fy * half))) for fx in (-1, 0, 1) for fy in (-1, 0, 1)]
        _, colours = sample_run.pixels(path, points)
        for point, found in zip(points, colours):
            if not sample_run.near(colour, found, COLOUR_TOLERANCE):
                problems.append("%s at %s is %s, not %s" % (name, point, found, colour))
    return problems
