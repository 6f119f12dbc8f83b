"""Checks of "Skinning": the bar of Scenes/SkinningScene.cpp as its probe
(Scripts/Skinning/SkinningProbe.cs) reports it, and its three pictures: the
straight bar (extra capture "straight"), the bar bent 90 degrees at its middle
by the legacy clip ("bent"), and the bent bar whose left half the blend shape
"Swell" has raised (the scene's own picture). The pictures are measured
against the geometry: the camera 7 units in front of the bar, 60 degrees of
view, the front face 0.3 nearer; the bar's copy 4 below (skinned on the device
where the device skins) shows at their foot and is left out of the measures.

The copy, seen by the camera moved 4 down ("straight-device", "bent-device"),
passes the same measures, and the view of it matches the view of the bar
pixel for pixel around the bar (the bar skinned on the CPU, the copy on the
device). One mesh of 144 vertices is skinned on the device over the copy's
first frame in view, except on the legacy OpenGL device, which skins
nothing on the device."""

import re

import png_pixels
import sample_run

CLEAR = (31, 26, 41)  # (0.12, 0.1, 0.16)
BAR = (77, 217, 102)  # (0.3, 0.85, 0.4), unlit
WIDTH, HEIGHT = 1280, 960
# Pixels a unit on the bar's front face.
SCALE = (HEIGHT / 2) / ((7.0 - 0.3) * 0.57735027)
# Rasterised edges land within this many pixels of the computed ones.
EDGE_TOLERANCE = 4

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
# The rows around the bar seen (y from -1.5 to 2.6 on its front face): the
# copy below the bar, and the bar above the copy, show outside them.
AROUND = (pixel(0.0, -1.5)[1], pixel(0.0, 2.6)[1])
# The right half stands up from the middle, 0.3 either side of x = 0, to y = 2.
BENT_BOX = box(-2.0, -0.3, 0.3, 2.0)

# Points of the three pictures: (name, point on the front face, colour in
# straight, bent and swollen).
POINTS = [
    ("the left half", (-1.5, 0.0), (BAR, BAR, BAR)),
    ("the right half lying", (1.5, 0.0), (BAR, CLEAR, CLEAR)),
    ("the right half standing", (0.0, 1.5), (CLEAR, BAR, BAR)),
    ("above the left half", (-1.5, 0.6), (CLEAR, CLEAR, BAR)),
    ("above the swell", (-1.5, 1.05), (CLEAR, CLEAR, CLEAR)),
]


def check_one(path, label, index, expected_box):
    problems = sample_run.check_colours(path, [("%s: %s" % (label, name), pixel(*point), colours[index])
                                               for name, point, colours in POINTS])
    if problems and problems[0].startswith("no picture"):
        return problems
    found = sample_run.silhouette(path, CLEAR, rows_between=AROUND)
    if found is None or any(abs(a - b) > EDGE_TOLERANCE for a, b in zip(found, expected_box)):
        problems.append("%s: the bar covers %s, not %s" % (label, found, expected_box))
    return problems


# Pixels of the two views around the bar seen that differ by more than
# DEVICE_LEVELS levels: edges may fall otherwise where the two skinnings'
# vertices differ by a rounding, at most this many.
DEVICE_LEVELS = 2
DEVICE_EDGE_PIXELS = 32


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
    for y in range(AROUND[0], AROUND[1] + 1):
        a, b = bar_rows[height - 1 - y], copy_rows[height - 1 - y]
        if bytes(a) == bytes(b) and channels == copy_channels:
            continue
        for x in range(width):
            d = max(abs(p - q) for p, q in zip(a[x * channels:x * channels + 3],
                                                  b[x * copy_channels:x * copy_channels + 3]))
            worst = max(worst, d)
            differing += d > DEVICE_LEVELS
    if differing > DEVICE_EDGE_PIXELS:
        return ["%s: %d pixels of the copy's view differ from the bar's by more than %d levels (largest %d)"
                % (label, differing, DEVICE_LEVELS, worst)]
    return []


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
