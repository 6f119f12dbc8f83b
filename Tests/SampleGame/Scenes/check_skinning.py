"""Checks of "Skinning": the bar of Scenes/SkinningScene.cpp as its probe
(Scripts/Skinning/SkinningProbe.cs) reports it, and its three pictures: the
straight bar (extra capture "straight"), the bar bent 90 degrees at its middle
by the legacy clip ("bent"), and the bent bar whose left half the blend shape
"Swell" has raised (the scene's own picture). The pictures are measured
against the geometry: the camera 7 units in front of the bar, 60 degrees of
view, the front face 0.3 nearer. The bar is orange painted metal lit by the
sun, lying on a grass field under a gradient sky: its pixels are the warm ones
(red the largest channel, well above blue; the grass is green, the sky blue),
and its silhouette is the box round them. The sky shows above the bar and
the grass below it.

The copy 20 to the right (skinned on the device where the device skins),
seen by the camera moved 20 along x ("straight-device", "bent-device"),
passes the same measures, and the view of it matches the view of the bar
pixel for pixel where either shows the bar (the bar skinned on the CPU, the
copy on the device), and within a few levels on the ground and sky round it
(the bar's soft shadow falls on the shadow map's texels otherwise). One mesh of 144 vertices is skinned on the
device over the copy's first frame in view, except on the legacy OpenGL
device, which skins nothing on the device."""

import os
import re

import pictures
import png_pixels
import sample_run

WIDTH, HEIGHT = 1280, 960
# Pixels a unit on the bar's front face.
SCALE = (HEIGHT / 2) / ((7.0 - 0.3) * 0.57735027)
# Rasterised edges land within this many pixels of the computed ones.
EDGE_TOLERANCE = 4
# The silhouette's scan takes every STEP-th pixel of every STEP-th row.
STEP = 2

LINES = [
    'Skinning: renderer mesh "Skinned Bar" vertices 144, bones Left Bone, Right Bone, root Left Bone, quality 2',
    'Skinning: blend shapes 1: "Swell" frames 1 at 100.00, weight 0.00',
    'Skinning: frame 71 blend shape "Swell" weight set to 100.00',
]
DEVICE_SKINNED = "Skinning: frame 6 device-skinned meshes %d vertices %d"
# The legacy device's own line in the log (player_devices.py forces it).
LEGACY_DEVICE = "Forcing GfxDevice: OpenGL"

# frame: (bend in degrees, tip x, tip y, bounds top, bounds right). The bounds
# follow the bones' boxes, which hold the blend shape's reach (top 0.9) too.
POSES = {
    5: (0.0, 2.0, 0.0, 0.9, 2.0),
    35: (45.0, 1.41, 1.41, None, None),
    70: (90.0, 0.0, 2.0, 2.0, 0.3),
}
POSE = re.compile(r"^Skinning: frame (\d+) bend (-?[0-9.]+) tip \((-?[0-9.]+), (-?[0-9.]+)\) "
                  r"bounds top (-?[0-9.]+) right (-?[0-9.]+)$")


def check_log(lines):
    problems = sample_run.expect_lines(lines, LINES)
    skinned = (0, 0) if LEGACY_DEVICE in lines else (1, 144)
    problems += sample_run.expect_lines(lines, [DEVICE_SKINNED % skinned])
    seen = {}
    for line in lines:
        match = POSE.match(line)
        if match:
            seen[int(match.group(1))] = [float(v) for v in match.groups()[1:]]
    for frame, expected in sorted(POSES.items()):
        if frame not in seen:
            problems.append("no pose line of frame %d" % frame)
            continue
        names = ("bend", "tip x", "tip y", "bounds top", "bounds right")
        tolerances = (0.5, 0.02, 0.02, 0.02, 0.02)
        for name, want, got, tolerance in zip(names, expected, seen[frame], tolerances):
            if want is not None and abs(want - got) > tolerance:
                problems.append("frame %d: %s %.2f, not %.2f" % (frame, name, got, want))
    return problems


def pixel(x, y):
    """The pixel of the point (x, y) on the bar's front face."""
    return (int(round(WIDTH / 2 + x * SCALE)), int(round(HEIGHT / 2 + y * SCALE)))


def box(left, bottom, right, top):
    return pixel(left, bottom) + pixel(right, top)


STRAIGHT_BOX = box(-2.0, -0.3, 2.0, 0.3)
# The rows around the bar seen (y from -1.5 to 2.6 on its front face).
AROUND = (pixel(0.0, -1.5)[1], pixel(0.0, 2.6)[1])
# The right half stands up from the middle, 0.3 either side of x = 0, to y = 2.
BENT_BOX = box(-2.0, -0.3, 0.3, 2.0)

BAR, SKY, GRASS = "the bar", "the sky", "the grass"


def is_bar(colour):
    r, g, b = colour
    return r > g and r > b and r - b >= 0.3 * r and r >= 20


def looks(colour):
    """What a pixel shows: the bar (warm), the sky (blue the largest channel),
    the grass (green the largest), or None."""
    r, g, b = colour
    if is_bar(colour):
        return BAR
    if b > r and b > g:
        return SKY
    if g > r and g > b:
        return GRASS
    return None


# Points of the three pictures: (name, point on the front face, what shows
# there in straight, bent and swollen). The horizon lies at y 0 seen from 7
# in front: the points level with the bar or above it show the sky behind,
# those below it the grass in front.
POINTS = [
    ("the left half", (-1.5, 0.0), (BAR, BAR, BAR)),
    ("the right half lying", (1.5, 0.1), (BAR, SKY, SKY)),
    ("the right half standing", (0.0, 1.5), (SKY, BAR, BAR)),
    ("above the left half", (-1.5, 0.6), (SKY, SKY, BAR)),
    ("above the swell", (-1.5, 1.05), (SKY, SKY, SKY)),
    ("below the bar", (-1.0, -0.6), (GRASS, GRASS, GRASS)),
    ("the grass at the foot", (0.0, -1.5), (GRASS, GRASS, GRASS)),
]


def bar_box(path):
    """(left, bottom, right, top) of the bar's pixels in the rows around it,
    y counted from the bottom; None without one."""
    width, _, _, _ = sample_run.read_picture(path)
    return pictures.bounds(path, is_bar, (0, AROUND[0], width - 1, AROUND[1]), step=STEP)[0]


def check_one(path, label, index, expected_box):
    if not path or not os.path.isfile(path):
        return ["%s: no picture at %s" % (label, path)]
    width, height, channels, rows = sample_run.read_picture(path)
    if (width, height) != (WIDTH, HEIGHT):
        return ["%s: picture size %dx%d" % (label, width, height)]
    problems = []
    for name, point, shown in POINTS:
        x, y = pixel(*point)
        colour = tuple(rows[height - 1 - y][x * channels:x * channels + 3])
        if looks(colour) != shown[index]:
            problems.append("%s: %s at %s is %s (%s), not %s" % (label, name, (x, y), colour, looks(colour),
                                                                 shown[index]))
    found = bar_box(path)
    if found is None or any(abs(a - b) > EDGE_TOLERANCE for a, b in zip(found, expected_box)):
        problems.append("%s: the bar covers %s, not %s" % (label, found, expected_box))
    return problems


# Pixels of the two views around the bar seen that differ by more than
# DEVICE_LEVELS levels where either shows the bar: edges may fall otherwise
# where the two skinnings' vertices differ by a rounding, at most this many.
# Elsewhere (the grass and the bar's soft shadow on it, the sky) a pixel may
# differ by up to GROUND_LEVELS: the shadow map's texels fall differently on
# the ground seen from the two places.
DEVICE_LEVELS = 2
DEVICE_EDGE_PIXELS = 32
GROUND_LEVELS = 8


def compare_views(bar_path, copy_path, label):
    """Problems of the copy's view against the bar's, around the bar seen."""
    try:
        bar, copy = png_pixels.read_png(bar_path), png_pixels.read_png(copy_path)
    except (OSError, ValueError, IndexError) as error:
        return ["%s: the views cannot be compared: %s" % (label, error)]
    width, height, channels, bar_rows = bar
    if copy[:2] != (width, height):
        return ["%s: the views differ in size" % label]
    copy_channels, copy_rows = copy[2], copy[3]
    differing = worst = 0
    ground = ground_worst = 0
    for y in range(AROUND[0], AROUND[1] + 1):
        a, b = bar_rows[height - 1 - y], copy_rows[height - 1 - y]
        if bytes(a) == bytes(b) and channels == copy_channels:
            continue
        if channels == copy_channels:
            # Only the pixels that differ by more than DEVICE_LEVELS count.
            differences = pictures.row_differences(a, b, channels)
            xs = [x for x, d in enumerate(differences) if d > DEVICE_LEVELS]
        else:
            xs = range(width)
        for x in xs:
            p, q = tuple(a[x * channels:x * channels + 3]), tuple(b[x * copy_channels:x * copy_channels + 3])
            d = max(abs(u - v) for u, v in zip(p, q))
            if d <= DEVICE_LEVELS:
                continue
            if is_bar(p) or is_bar(q):
                worst = max(worst, d)
                differing += 1
            else:
                ground_worst = max(ground_worst, d)
                ground += d > GROUND_LEVELS
    problems = []
    if differing > DEVICE_EDGE_PIXELS:
        problems.append("%s: %d pixels of the bar in the copy's view differ from the bar's by more than %d levels "
                        "(largest %d)" % (label, differing, DEVICE_LEVELS, worst))
    if ground:
        problems.append("%s: %d pixels round the bar in the copy's view differ from the bar's by more than %d levels "
                        "(largest %d)" % (label, ground, GROUND_LEVELS, ground_worst))
    return problems


def check_picture(path):
    straight = sample_run.extra_picture(path, "straight")
    bent = sample_run.extra_picture(path, "bent")
    straight_device = sample_run.extra_picture(path, "straight-device")
    bent_device = sample_run.extra_picture(path, "bent-device")
    problems = check_one(straight, "straight", 0, STRAIGHT_BOX)
    problems += check_one(bent, "bent", 1, BENT_BOX)
    problems += check_one(path, "swollen", 2, BENT_BOX)
    problems += check_one(straight_device, "straight copy", 0, STRAIGHT_BOX)
    problems += check_one(bent_device, "bent copy", 1, BENT_BOX)
    problems += compare_views(straight, straight_device, "straight copy")
    problems += compare_views(bent, bent_device, "bent copy")
    return problems
