"""Checks of "Lines" (Scripts/Lines/LineProbe.cs), with every position
projected from the camera at (0, 0, -10) looking along +z (its field of view
and aspect as the probe logs them) onto the 1280 x 960 picture.

The culling group's sphere (radius 0.5 at "Leaver", which starts at
(0, -3, 0) and moves 0.25 along x each frame before the frame's render)
becomes visible on frame 1 and invisible on the frame its sphere lies wholly
beyond the frustum's right plane; its band counts the distances 5, 10 and
beyond whose squares lie below the squared distance to the camera less the
squared radius. "Ribbon" (y = 2, widths 0.2 to 0.6, red to blue) covers rows
whose height grows linearly from its left end to its right; in the picture of
frame 40 the trail of "Mover" (y = -1, from x = -2.9 to 1, keys green to
blue from the head) shows the gradient's colours by point index, green beside
the cube and bluer toward its start, and the trail renderer's bounds span its
points (and the origin, where they start). The Animator of "Swatch" (a cube at
(-5.5, 4, 0)) plays a 2 s clip from the scene's load, one frame of 1/50 s a
frame: on frame 40 the renderer's own "_Color" override shows (red falling
from 1 to 0, green rising from 0 to 1 over the clip) over the plain
material; by the last frame the clip has swapped the slot's material for
"Swatch Tint", which draws its own white and not the override. The strokes
stand over a lit stone yard at y -1.5 under a gradient sky: the ribbon's
pixels are those without green (the sky's green is high), the trail's those
without red (the stones are grey)."""

import math
import re

import sample_run

WIDTH, HEIGHT = 1280, 960
CAMERA_Z = -10.0
SPHERE_RADIUS = 0.5
LEAVER_START = (0.0, -3.0, 0.0)
LEAVER_STEP = 0.25
DISTANCES = (5.0, 10.0, math.inf)
PICTURE_FRAME = 40
MOVER_START_X = -3.0
MOVER_STEP = 0.1
MOVER_Y = -1.0
RIBBON = ((-3.0, 2.0), (3.0, 2.0))
RIBBON_WIDTHS = (0.2, 0.6)
RED = (255, 0, 0)
BLUE = (0, 0, 255)
SWATCH = (-5.5, 4.0)
SWATCH_CLIP_LENGTH = 2.0
FRAME_SECONDS = 1.0 / 50.0
WHITE = (255, 255, 255)
# The trail's keys from the head (key 0) to the tail, as the generator makes them.
TRAIL_KEYS = [(0, 255 - (255 * i + 2) // 4, (255 * i + 2) // 4) for i in range(5)]

CAMERA_LINE = re.compile(r"^Lines: camera fov ([0-9.]+) aspect ([0-9.]+)$")
# The camera the culling group follows, which draws nothing: the scene camera's view.
PROBE_CAMERA_LINE = "Lines: probe camera fov %s aspect %s"
EVENT_LINE = re.compile(r"^Lines: sphere (\d+) visible (True|False) band (\d+) frame (\d+)$")
TRAIL_LINE = re.compile(r"^Lines: trail bounds x (-?[0-9.]+) to (-?[0-9.]+) y (-?[0-9.]+) to (-?[0-9.]+) frame (\d+)$")
# Half the trail's larger width (0.4): its bounds reach that far past its points.
TRAIL_HALF_WIDTH = 0.2

# The camera as the log gives it; the defaults until check_log has read it.
_CAMERA = {"fov": 60.0, "aspect": WIDTH / HEIGHT}


def half_extents(depth):
    """Half the view's width and height at a depth in front of the camera."""
    half_height = depth * math.tan(math.radians(_CAMERA["fov"]) / 2.0)
    return half_height * _CAMERA["aspect"], half_height


def pixel(x, y, z=0.0):
    """The pixel (y counted from the bottom row) of a world point."""
    half_width, half_height = half_extents(z - CAMERA_Z)
    return (int(math.floor(WIDTH / 2.0 * (1.0 + x / half_width))),
            int(math.floor(HEIGHT / 2.0 * (1.0 + y / half_height))))


def pixels_per_unit():
    return HEIGHT / 2.0 / half_extents(-CAMERA_Z)[1]


def leaver(frame):
    return (LEAVER_START[0] + LEAVER_STEP * frame, LEAVER_START[1], LEAVER_START[2])


def sphere_visible(centre):
    """Whether the sphere reaches into the frustum (its side planes; near and far are far off)."""
    x, y, z = centre[0], centre[1], centre[2] - CAMERA_Z
    tan_y = math.tan(math.radians(_CAMERA["fov"]) / 2.0)
    tan_x = tan_y * _CAMERA["aspect"]
    for tangent, coordinate in ((tan_x, x), (tan_y, y)):
        cosine = 1.0 / math.sqrt(1.0 + tangent * tangent)
        # Signed distances to both planes through the camera, positive inside.
        for sign in (1.0, -1.0):
            if (z * tangent - sign * coordinate) * cosine < -SPHERE_RADIUS:
                return False
    return True


def band(centre):
    value = sum((c - p) ** 2 for c, p in zip(centre, (0.0, 0.0, CAMERA_Z))) - SPHERE_RADIUS ** 2
    return sum(1 for d in DISTANCES if d * d < value)


def first_invisible_frame():
    frame = 1
    while sphere_visible(leaver(frame)) and frame < 1000:
        frame += 1
    return frame


def check_log(lines):
    problems = []
    camera = [m for m in (CAMERA_LINE.match(line) for line in lines) if m]
    if len(camera) != 1:
        problems.append("%d camera lines instead of one" % len(camera))
    else:
        _CAMERA["fov"], _CAMERA["aspect"] = float(camera[0].group(1)), float(camera[0].group(2))
        if abs(_CAMERA["aspect"] - WIDTH / HEIGHT) > 0.01:
            problems.append("camera aspect %.4f, not the picture's %.4f" % (_CAMERA["aspect"], WIDTH / HEIGHT))
        problems += sample_run.expect_lines(lines, [PROBE_CAMERA_LINE % camera[0].groups()])

    events = [m for m in (EVENT_LINE.match(line) for line in lines) if m]
    leaves = first_invisible_frame()
    expected = [(True, 1), (False, leaves)]
    if len(events) != len(expected):
        problems.append("%d sphere events instead of %d (visible on frame 1, invisible on frame %d): %s" %
                        (len(events), len(expected), leaves, [m.group(0) for m in events]))
    else:
        for match, (visible, frame) in zip(events, expected):
            index, seen, found_band, found_frame = (int(match.group(1)), match.group(2) == "True",
                                                    int(match.group(3)), int(match.group(4)))
            if index != 0 or seen != visible:
                problems.append("event %r: expected sphere 0 visible %s" % (match.group(0), visible))
            if abs(found_frame - frame) > 1:
                problems.append("event %r: expected on frame %d (+-1)" % (match.group(0), frame))
            if found_band != band(leaver(found_frame)):
                problems.append("event %r: expected band %d" % (match.group(0), band(leaver(found_frame))))

    problems += check_trail_bounds(lines)
    for line in lines:
        if "LineRenderer." in line or "Culling group" in line or "Increase kMaxCallback" in line:
            problems.append("logged: %s" % line)
    return problems


def check_trail_bounds(lines):
    """The bounds the trail renderer keeps for its points on the picture's
    frame: from the first point it recorded (after the first move) to the
    object, by half its width about the points, and from the origin, where
    its bounds start before growing."""
    trail = [m for m in (TRAIL_LINE.match(line) for line in lines) if m]
    if len(trail) != 1:
        return ["%d trail bounds lines, not 1" % len(trail)]
    found = [float(trail[0].group(i)) for i in range(1, 5)]
    expected = [MOVER_START_X + MOVER_STEP - TRAIL_HALF_WIDTH, MOVER_START_X + MOVER_STEP * PICTURE_FRAME + TRAIL_HALF_WIDTH,
                MOVER_Y - TRAIL_HALF_WIDTH, 0.0]
    problems = []
    if int(trail[0].group(5)) != PICTURE_FRAME:
        problems.append("the trail's bounds were logged on frame %s, not %d" % (trail[0].group(5), PICTURE_FRAME))
    if any(abs(a - b) > 0.011 for a, b in zip(found, expected)):
        problems.append("the trail's bounds are x %.2f to %.2f, y %.2f to %.2f, not x %.2f to %.2f, y %.2f to %.2f"
                        % tuple(found + expected))
    return problems


def is_ribbon(colour):
    r, g, b = colour
    return g < 40 and max(r, b) > 60


def is_trail(colour):
    r, g, b = colour
    return r < 30 and max(g, b) > 60


def column_height(path, x, y):
    """The rows around world height y whose pixels at world x show the ribbon."""
    column, row = pixel(x, y)
    (_, _), values = sample_run.pixels(path, [(column, r) for r in range(max(0, row - 60), min(HEIGHT, row + 61))])
    middle = row - max(0, row - 60)
    if not is_ribbon(values[middle]):
        return 0
    low = middle
    while low > 0 and is_ribbon(values[low - 1]):
        low -= 1
    high = middle
    while high + 1 < len(values) and is_ribbon(values[high + 1]):
        high += 1
    return high - low + 1


def ribbon_problems(path, name):
    problems = []
    (left, y), (right, _) = RIBBON
    for x in (-2.5, -1.5, 0.0, 1.5, 2.5):
        t = (x - left) / (right - left)
        expected = (RIBBON_WIDTHS[0] + (RIBBON_WIDTHS[1] - RIBBON_WIDTHS[0]) * t) * pixels_per_unit()
        found = column_height(path, x, y)
        if abs(found - expected) > 2:
            problems.append("%s: the ribbon at x = %.1f is %d rows high, not %.1f" % (name, x, found, expected))
    (size, values) = sample_run.pixels(path, [pixel(left + 0.05, y), pixel(right - 0.05, y)])
    if size != (WIDTH, HEIGHT):
        problems.append("%s: picture size %dx%d" % ((name,) + size))
    if not sample_run.near(RED, values[0], 12):
        problems.append("%s: the ribbon's left end is %s, not red" % (name, values[0]))
    if not sample_run.near(BLUE, values[1], 12):
        problems.append("%s: the ribbon's right end is %s, not blue" % (name, values[1]))
    return problems


def gradient(t):
    """The trail's colour at t (0 at the head) in the ribbon's integer arithmetic."""
    k = int(min(max(t, 0.0), 1.0) * 262143)
    entry, f = min(k >> 16, 3), (k >> 8) & 255
    return tuple(a + (b - a) * f // 256 for a, b in zip(TRAIL_KEYS[entry], TRAIL_KEYS[entry + 1]))


def trail_problems(path):
    if not path:
        return ["no picture of frame %d" % PICTURE_FRAME]
    head = MOVER_START_X + MOVER_STEP * PICTURE_FRAME
    # The first point is recorded on the first move.
    tail = MOVER_START_X + MOVER_STEP
    # Beside the cube (its front face reaches 0.5 / 9.5 x 10 units from its middle) to near the start.
    xs = [head - 0.6 - 0.25 * i for i in range(int((head - 0.6 - (tail + 0.1)) / 0.25) + 1)]
    try:
        _, values = sample_run.pixels(path, [pixel(x, MOVER_Y) for x in xs])
    except (ValueError, IndexError, OSError) as error:
        return ["the picture of frame %d is unreadable: %s" % (PICTURE_FRAME, error)]
    problems = []
    for x, value in zip(xs, values):
        expected = gradient((head - x) / (head - tail))
        if not sample_run.near(expected, value, 20):
            problems.append("the trail at x = %.2f is %s, not %s" % (x, value, expected))
    if values and not (values[0][1] > values[0][2] and values[-1][2] > values[0][2] + 100):
        problems.append("the trail is not green beside the cube %s and bluer toward its start %s" %
                        (values[0], values[-1]))
    # Nothing ahead of the cube: the trail ends at the object.
    ahead = sample_run.pixels(path, [pixel(head + 1.0, MOVER_Y)])[1][0]
    if is_trail(ahead):
        problems.append("something drawn ahead of the cube at x = %.1f: %s" % (head + 1.0, ahead))
    return problems


def swatch_override(frame):
    """The swatch's "_Color" override as the clip has it on a frame."""
    t = min(frame * FRAME_SECONDS / SWATCH_CLIP_LENGTH, 1.0)
    return (int(round(255 * (1.0 - t))), int(round(255 * t)), 0)


def swatch_problems(path, name, expected, what):
    value = sample_run.pixels(path, [pixel(*SWATCH)])[1][0]
    if not sample_run.near(expected, value, 12):
        return ["%s: the swatch is %s, not %s %s" % (name, value, what, expected)]
    return []


def check_picture(path):
    if not path:
        return ["no picture"]
    moving = sample_run.extra_picture(path, "moving")
    try:
        problems = ribbon_problems(path, "last picture")
        problems += ribbon_problems(moving, "picture of frame %d" % PICTURE_FRAME)
        problems += trail_problems(moving)
        problems += swatch_problems(moving, "picture of frame %d" % PICTURE_FRAME, swatch_override(PICTURE_FRAME),
                                    "the animated colour override")
        problems += swatch_problems(path, "last picture", WHITE, "the swapped material's own colour")
    except (ValueError, IndexError, OSError) as error:
        problems = ["a picture is unreadable: %s" % error]
    return problems
