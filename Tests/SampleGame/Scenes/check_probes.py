"""Checks of "Probes" (Scenes/ProbesScene.cpp holds the same numbers).

Light probes: the scene's lightmap settings hold the baked probe asset (16
probes, 18 cells between the four layers and 28 outer cells); the mover
(Scripts/Probes/ProbesMover.cs) logs the probe lighting the engine
interpolates where the sphere is, red at frame 0 (x -3.5), half red half blue
at frame 25 (x 0), blue at frame 50 (x 3.5), and above the group (outside its
hull) the blend of the top corners by x. The picture of frame 0 ("red") and
the scene's own (frame 50) show the sphere where it is, each pixel the
probe's SH at the sphere's normal there: the constant term plus the y term
times the normal's y.

Reflection probe: realtime, refreshed every frame, at the centre of a mirror
sphere beside a bright green lamp. In batch mode the player draws no frames
(the render manager's batch update only, no off-screen cameras): the probe
is never rendered, it shows its black cube and the mirror is black
(ProbesMirror.cs logs the texture). Extra case "Windowed": the scene played
in a window under a private Xvfb, where every frame refreshes the probe: the
mirror shows the lamp where its reflection looks along +x and the probe's
background colour where it looks back at the camera.

The setting, in both pictures: the sky above, the grass field below, a crate
on it, found by kind of colour.
"""

import math
import os
import re
import sys
import tempfile

import pictures
import sample_run

LAMP = (26, 242, 51)  # (0.1, 0.95, 0.2), unlit
PROBE_BACKGROUND = (38, 26, 102)  # (0.15, 0.1, 0.4)
BLACK = (0, 0, 0)

# The baked probes: per channel the constant and the y term; layers at x -5,
# -2 (red) and 2, 5 (blue), y 0.3 and 3.3, z -1.5 and 1.5.
RED = ((0.75, 0.12, 0.1), (0.2, 0.03, 0.025))
BLUE = ((0.1, 0.2, 0.8), (0.025, 0.05, 0.2))
INNER_X = (-2.0, 2.0)
TOP_Y = 3.3
MOVER_Y = 1.8
MOVER_RADIUS = 0.5
FRAMES = {0: -3.5, 25: 0.0, 50: 3.5}
ABOVE = (0.5, 5.0, 0.3)

# The mirror sphere and the probe at its centre; the lamp's near side at 1 on
# +x from it, 1.6 wide and high.
MIRROR = (-2.0, -1.8, 0.0)
MIRROR_RADIUS = 0.8
LAMP_NEAR = 1.0
LAMP_HALF = 0.8
LAMP_CENTRE = (-0.2, -1.8, 0.0)

# The setting: a grass field at y -2.6 (the mirror and the lamp rest on it),
# a crate of planks 1.2 wide at (3.6, -2.0, 3.0), under the day's gradient sky.
GROUND_Y = -2.6
CRATE_FRONT = (3.6, -2.0, 2.4)
FIELD_POINT = (-3.0, GROUND_Y, -1.0)


def sky_blue(rgb):
    """The day's sky, from its pale horizon up to its deep blue."""
    h, s, v = pictures.hsv(rgb)
    return 195.0 <= h <= 230.0 and s >= 0.15 and v >= 0.6


# The camera at (0, 0, -8) looking along +z, 60 degrees of vertical field, 4:3.
CAMERA = (0.0, 0.0, -8.0)
TAN_HALF_FOV = math.tan(math.radians(30.0))
ASPECT = 4.0 / 3.0
BATCH_SIZE = (1280, 960)  # captured at twice the 640 x 480 screen
WINDOW_SIZE = (640, 480)  # the window's frame as drawn

PROBE_LINES = [
    'Probes: light probes "Probes Light Probes": 16 probes, 46 cells',
    "Probes: reflection probe realtime, refreshed every frame, no time slicing, 64 texels, hdr False, "
    "realtime probes on True",
    "Probes: mirror reflects 1 probe: Reflection Probe weight 1.00",
]
# What the probe shows at the end: nothing renders it in batch mode.
BATCH_TEXTURE = "Probes: reflection probe texture OrvelBlackCube 1x1"
WINDOWED_TEXTURE = "Probes: reflection probe texture Reflection Probe 64x64"


def blend(t):
    """The probe lighting a fraction t of the way from red to blue: (constant, up)."""
    return tuple(tuple(r + (b - r) * t for r, b in zip(red, blue)) for red, blue in zip(RED, BLUE))


def lighting_at_x(x):
    """Inside the group the lighting is red up to x -2, blue from 2 and
    interpolated between; outside its hull above it the outer cells blend the
    top corners by x alike."""
    return blend(min(1.0, max(0.0, (x - INNER_X[0]) / (INNER_X[1] - INNER_X[0]))))


NUMBER = r"(-?[0-9]+\.[0-9]+)"
TRIPLE = r"\(%s\)" % ", ".join([NUMBER] * 3)
PROBE = r"probe constant %s up %s" % (TRIPLE, TRIPLE)
FRAME_LINE = re.compile(r"^Probes: frame (\d+) sphere at %s %s$" % (TRIPLE, PROBE))
ABOVE_LINE = re.compile(r"^Probes: above the group at %s %s$" % (TRIPLE, PROBE))


def near(a, b, tolerance=1e-3):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def lighting_problems(what, logged, expected):
    constant, up = tuple(logged[:3]), tuple(logged[3:])
    if near(constant, expected[0]) and near(up, expected[1]):
        return []
    return ["%s: probe constant %s up %s, not %s up %s" % (what, constant, up, expected[0], expected[1])]


def check_log_of(lines, texture_line):
    problems = sample_run.expect_lines(lines, PROBE_LINES + [texture_line])
    frames = {}
    for line in lines:
        match = FRAME_LINE.match(line)
        if match:
            values = [float(v) for v in match.groups()[1:]]
            frames[int(match.group(1))] = (tuple(values[:3]), values[3:])
    for frame, x in sorted(FRAMES.items()):
        if frame not in frames:
            problems.append("no probe lighting logged at frame %d" % frame)
            continue
        position, lighting = frames[frame]
        if not near(position, (x, MOVER_Y, 0.0)):
            problems.append("frame %d: the sphere at %s, not at x %g" % (frame, position, x))
        problems += lighting_problems("frame %d" % frame, lighting, lighting_at_x(x))
    above = [ABOVE_LINE.match(line) for line in lines]
    above = [match for match in above if match]
    if len(above) != 1:
        problems.append("no single line of the lighting above the group")
    else:
        values = [float(v) for v in above[0].groups()]
        if not near(values[:3], ABOVE):
            problems.append("the lighting above the group asked at %s, not %s" % (values[:3], ABOVE))
        problems += lighting_problems("above the group", values[3:], lighting_at_x(ABOVE[0]))
    return problems


def check_log(lines):
    """The log's lines, and the picture of the red region that its capture line names."""
    return check_log_of(lines, BATCH_TEXTURE) + check_moment(lines, BATCH_SIZE, False)


# Pictures.


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def normalised(v):
    length = math.sqrt(dot(v, v))
    return tuple(c / length for c in v)


def view_ray(size, x, y):
    """The direction from the camera through the centre of pixel (x, y), y from the bottom row."""
    width, height = size
    nx = (x + 0.5) / width * 2.0 - 1.0
    ny = (y + 0.5) / height * 2.0 - 1.0
    return normalised((nx * TAN_HALF_FOV * ASPECT, ny * TAN_HALF_FOV, 1.0))


def project(size, point):
    """The pixel of a world point."""
    width, height = size
    d = sub(point, CAMERA)
    return (int((d[0] / (d[2] * TAN_HALF_FOV * ASPECT) + 1.0) * 0.5 * width),
            int((d[1] / (d[2] * TAN_HALF_FOV) + 1.0) * 0.5 * height))


def sphere_hit(size, x, y, centre, radius):
    """(view direction, normal) where the view through pixel (x, y) meets the sphere; None if it misses."""
    d = view_ray(size, x, y)
    oc = sub(CAMERA, centre)
    b = dot(oc, d)
    disc = b * b - (dot(oc, oc) - radius * radius)
    if disc <= 0.0:
        return None
    t = -b - math.sqrt(disc)
    hit = tuple(o + t * c for o, c in zip(CAMERA, d))
    return d, tuple(c / radius for c in sub(hit, centre))


def probe_lit(lighting, normal):
    constant, up = lighting
    return tuple(int(round(255 * min(1.0, max(0.0, c + u * normal[1])))) for c, u in zip(constant, up))


def mover_expectations(size, x, name):
    """The probe-lit sphere at x: its middle, a point near its top and one near
    its bottom, each the probe's SH at the normal there."""
    centre = (x, MOVER_Y, 0.0)
    cx, cy = project(size, centre)
    reach = int(size[1] * MOVER_RADIUS / (8.0 * TAN_HALF_FOV) * 0.5 * 0.7)
    expectations = []
    for label, (px, py) in (("middle", (cx, cy)), ("top", (cx, cy + reach)), ("bottom", (cx, cy - reach))):
        hit = sphere_hit(size, px, py, centre, MOVER_RADIUS)
        expectations.append(("the sphere %s %s" % (name, label), (px, py), probe_lit(lighting_at_x(x), hit[1])))
    return expectations


def reflected(view, normal):
    return tuple(v - 2.0 * dot(view, normal) * n for v, n in zip(view, normal))


def mirror_points(size):
    """Pixels of the mirror: the one whose reflection looks most nearly along
    +x (into the middle of the lamp as the probe sees it) and the middle,
    whose reflection looks back towards the camera (the probe's background)."""
    cx, cy = project(size, MIRROR)
    reach = int(size[1] * MIRROR_RADIUS / (8.0 * TAN_HALF_FOV) * 0.5) + 2
    best, best_x = None, -2.0
    for py in range(cy - reach, cy + reach + 1):
        for px in range(cx - reach, cx + reach + 1):
            hit = sphere_hit(size, px, py, MIRROR, MIRROR_RADIUS)
            if hit is None:
                continue
            r = normalised(reflected(*hit))
            if r[0] > best_x:
                best, best_x = (px, py), r[0]
    return best, (cx, cy)


def sees_lamp(size, point):
    """Whether the probe sees the lamp along the mirror's reflection at point,
    with a margin of a fifth of the lamp's half width."""
    r = reflected(*sphere_hit(size, point[0], point[1], MIRROR, MIRROR_RADIUS))
    return r[0] > 0.0 and max(abs(r[1]), abs(r[2])) / r[0] < 0.8 * LAMP_HALF / LAMP_NEAR


def kind_problems(path, size, kinds):
    """Problems of each (name, (x, y), predicate): the pixel there of that kind of colour."""
    if not path or not os.path.isfile(path):
        return []  # check_colours names the missing picture
    try:
        _, values = sample_run.pixels(path, [point for _, point, _ in kinds])
    except (ValueError, IndexError, OSError):
        return []  # and the unreadable one
    return ["%s at %s is %s, not %s" % (name, point, value, predicate.__doc__.strip().split("\n")[0])
            for (name, point, predicate), value in zip(kinds, values) if not predicate(value)]


def picture_problems(path, size, x, mover_name, mirror_lit):
    width, height = size
    lamp_point, mirror_middle = mirror_points(size)
    problems = []
    if not sees_lamp(size, lamp_point):
        problems.append("the checker's mirror point %s does not reflect the lamp" % (lamp_point,))
    other = project(size, (-x, MOVER_Y, 0.0))
    kinds = [
        ("top left corner (the sky)", (2, height - 3), sky_blue),
        ("where the sphere is not (the sky)", other, sky_blue),
        ("bottom right corner (the field)", (width - 3, 2), pictures.grass_green),
        ("the field left of the mirror", project(size, FIELD_POINT), pictures.grass_green),
        ("the crate's front", project(size, CRATE_FRONT), pictures.planks_brown),
    ]
    problems += kind_problems(path, size, kinds)
    expectations = [
        ("the lamp", project(size, LAMP_CENTRE), LAMP),
    ] + mover_expectations(size, x, mover_name)
    if mirror_lit:
        expectations += [("the mirror where it reflects the lamp", lamp_point, LAMP),
                         ("the mirror's middle, reflecting the probe's background", mirror_middle, PROBE_BACKGROUND)]
    else:
        expectations += [("the mirror where it would reflect the lamp (the probe never rendered)", lamp_point, BLACK),
                         ("the mirror's middle (the probe never rendered)", mirror_middle, BLACK)]
    return problems + sample_run.check_colours(path, expectations, size)


def check_picture(path):
    # The scene's own picture, of frame 50: the sphere in the blue region.
    return picture_problems(path, BATCH_SIZE, FRAMES[50], "in the blue region", False)


def check_moment(lines, size, mirror_lit):
    path = sample_run.extra_capture_of(lines, "Probes", "red")
    if path is None:
        return ["no capture line of the red region"]
    return ["red region: " + p for p in picture_problems(path, size, FRAMES[0], "in the red region", mirror_lit)]



PrivateDisplay = sample_run.PrivateDisplay


def windowed(samples, play_once):
    """The scene in a 640 x 480 window, its frames captured as drawn."""
    if not os.path.exists("/usr/bin/Xvfb"):
        print("no Xvfb: skipped")
        sys.exit(77)
    home = tempfile.mkdtemp(prefix="orvel-sample-home-")
    sample_run._HOMES.append(home)
    with PrivateDisplay() as display:
        if display is None:
            print("Xvfb did not start: skipped")
            sys.exit(77)
        result = sample_run.run(samples, "Probes", home=home,
                                env={"DISPLAY": display, "ORVEL_SAMPLE_CAPTURE_FACTOR": "1"},
                                options=("-screen-fullscreen", "0", "-screen-width", "640", "-screen-height", "480"))
    lines = result["lines"]
    problems = []
    if result["status"] != 0:
        problems.append("exit status %s" % result["status"])
    problems += sample_run.expect_lines(lines, ['Playing scene %d "Probes"' % sample_run.build_scenes().index("Probes"),
                                                "Sample done: played 1 scene"])
    problems += check_log_of(lines, WINDOWED_TEXTURE)
    problems += sample_run.unexpected_reports(lines, "Probes")
    problems += check_moment(lines, WINDOW_SIZE, True)
    picture = sample_run.capture_of(lines, "Probes")
    problems += picture_problems(picture, WINDOW_SIZE, FRAMES[50], "in the blue region", True)
    rate = sample_run.frames_per_second(lines, "Probes")
    if rate is not None:
        print("windowed: %d frames in %.4f s, %.1f frames per second" % rate)
    if problems:
        print(sample_run.log_tail(lines))
    return problems


CASES = {"Windowed": windowed}
