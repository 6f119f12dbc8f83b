"""Checks of "Particles": the yellow billboard stream flowing along world +x
from (0, 1, 0) and the green cubes flowing along world -x from (-2.5, 1, 0)
(Scenes/ParticlesScene.cpp), seen by the main scene's camera (3 up, 8 back,
looking at the origin) over a lit grass field under a gradient sky, the
particles drawn as round soft-edged sprites. The script
(Scripts/Particles/ParticlesScene.cs) captures frame 50 at twice the screen's
size and ends the scene at frame 210.

On the frame-50 picture and on the scene's final one (frame 210) alike: the
top corners show the sky's tone there, the bottom ones the lit grass (each the
mean of a patch, the grass being textured); at least 2000 pixels have the
stream's colour, 95 % of them inside the screen box of (0, 1, 0) to (4, 1, 0)
(where two seconds at 2 units a second take the stream) padded by 60 pixels,
and both halves of that box hold some; the cubes' colour lies left of the
screen's centre and nowhere in the stream's box. On the final picture the
stream has flowed for longer than its particles live, so it reaches past
(3.5, 1, 0), which it cannot one second in. The emitters of particle birth are
checked by check_birth_log and check_birth_picture below, the counted emitter
by check_counter_log, the legacy particle components by check_legacy_log."""

import math
import os
import re

import pictures
import sample_run

# The gradient sky at the top corners (30 degrees above the view's centre, 20
# below the camera's pitch), and the mean of the lit grass in the bottom ones.
SKY_TOP = (140, 173, 222)
GRASS = (80, 122, 41)
CORNER_PATCH = 24
STREAM = (255, 217, 26)  # (1, 0.85, 0.1)
CUBES = (26, 230, 51)  # (0.1, 0.9, 0.2)
CAMERA = (0.0, 3.0, -8.0)
SCREEN = (640, 480)
FACTOR = 2
TAN_HALF_FOV = math.tan(math.radians(30.0))
PAD = 60
# Where the stream reaches on the final picture at least: one second in it
# ends near (2, 1, 0), its particles living two seconds take it to (4, 1, 0).
STREAM_FULL_REACH = (3.5, 1.0, 0.0)


def project(point):
    """(x, y from the top) in capture pixels of a world point."""
    forward = [0.0 - CAMERA[0], 0.0 - CAMERA[1], 0.0 - CAMERA[2]]
    length = math.sqrt(sum(c * c for c in forward))
    forward = [c / length for c in forward]
    right = [1.0, 0.0, 0.0]
    up = [forward[1] * right[2] - forward[2] * right[1], forward[2] * right[0] - forward[0] * right[2],
          forward[0] * right[1] - forward[1] * right[0]]
    up = [-c for c in up] if up[1] < 0 else up
    d = [point[i] - CAMERA[i] for i in range(3)]
    x = sum(d[i] * right[i] for i in range(3))
    y = sum(d[i] * up[i] for i in range(3))
    z = sum(d[i] * forward[i] for i in range(3))
    width, height = SCREEN[0] * FACTOR, SCREEN[1] * FACTOR
    aspect = SCREEN[0] / SCREEN[1]
    sx = width / 2.0 + x / (z * TAN_HALF_FOV * aspect) * width / 2.0
    sy = height / 2.0 - y / (z * TAN_HALF_FOV) * height / 2.0
    return sx, sy


def check_log(lines):
    problems = check_birth_log(lines)
    if not any(line.startswith("Particles capture of frame 50: ") for line in lines):
        problems.append('no "Particles capture of frame 50" line')
    problems += check_motion_log(lines)
    problems += check_collision_log(lines)
    problems += check_counter_log(lines)
    problems += check_legacy_log(lines)
    problems += check_skin_log(lines)
    problems += check_legacy_glow_log(lines)
    return problems


def near(colour, expected, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def check_picture(path):
    picture = sample_run.extra_picture(path, "frame50")
    if picture is None:
        return ["no frame-50 picture beside %s" % path]
    problems = ["the frame-50 picture: " + p for p in check_frame(picture, False)]
    return problems + ["the final picture: " + p for p in check_frame(path, True)]


def check_frame(picture, final):
    """Problems of one picture of the scene; final for its last one."""
    if not os.path.isfile(picture):
        return ["no picture at %s" % picture]
    width, height, channels, rows = sample_run.read_picture(picture)
    problems = []
    if (width, height) != (SCREEN[0] * FACTOR, SCREEN[1] * FACTOR):
        problems.append("the picture is %dx%d" % (width, height))
        return problems
    for x, y, expected, tolerance, name in ((0, 0, SKY_TOP, 8, "the sky"),
                                            (width - CORNER_PATCH, 0, SKY_TOP, 8, "the sky"),
                                            (0, height - CORNER_PATCH, GRASS, 24, "the grass"),
                                            (width - CORNER_PATCH, height - CORNER_PATCH, GRASS, 24, "the grass")):
        colour = sample_run.patch_mean(rows, channels, x, y, CORNER_PATCH)
        if not near(colour, expected, tolerance):
            problems.append("the corner patch at (%d, %d) is %s on average, not %s %s" % (x, y, colour, name, expected))

    left, top = project((0.0, 1.0, 0.0))
    right, bottom = project((4.0, 1.0, 0.0))
    box = (min(left, right) - PAD, min(top, bottom) - PAD, max(left, right) + PAD, max(top, bottom) + PAD)
    middle = (box[0] + box[2]) / 2.0

    def inside(x, y):
        return box[0] <= x <= box[2] and box[1] <= y <= box[3]

    stream = inside_stream = first_half = second_half = 0
    cubes = cubes_right = cubes_in_box = 0
    found = pictures.kinds_by_row((width, height, channels, rows), lambda colour: "stream" if near(colour, STREAM, 8)
                                  else "cubes" if near(colour, CUBES, 8) else None)
    stream_end = -1
    for x, y in found.get("stream", []):
        stream += 1
        stream_end = max(stream_end, x)
        if inside(x, y):
            inside_stream += 1
            if x < middle:
                first_half += 1
            else:
                second_half += 1
    for x, y in found.get("cubes", []):
        cubes += 1
        if x >= width / 2:
            cubes_right += 1
        if inside(x, y):
            cubes_in_box += 1
    if stream < 2000:
        problems.append("%d pixels of the stream's colour, want at least 2000" % stream)
    elif inside_stream < 0.95 * stream:
        problems.append("%d of %d stream pixels inside its box %s" % (inside_stream, stream, box))
    if first_half == 0 or second_half == 0:
        problems.append("the stream's box halves hold %d and %d of its pixels" % (first_half, second_half))
    reach = project(STREAM_FULL_REACH)[0]
    if final and stream_end < reach:
        problems.append("the stream ends at x %d, not past x %.0f where its whole lifetime takes it" % (stream_end, reach))
    if cubes == 0:
        problems.append("no pixel of the cubes' colour")
    if cubes_right:
        problems.append("%d pixels of the cubes' colour right of the centre" % cubes_right)
    if cubes_in_box:
        problems.append("%d pixels of the cubes' colour in the stream's box" % cubes_in_box)
    problems += check_motion_picture(width, height, channels, rows)
    problems += check_birth_picture(width, height, channels, rows)
    problems += check_collision_picture(width, height, channels, rows)
    problems += check_legacy_glow_picture(width, height, channels, rows)
    return problems


# The motion emitters (Scenes/ParticlesMotion.cpp): "Bent" from (0, -3, 0)
# along world +x, bent up by a force and held to 1.5 units a second by the
# limit; "Shrink" at (-2.5, -3, 0), sized to nothing over its lifetime.
BENT = (230, 26, 26)  # (0.9, 0.1, 0.1)
SHRINK = (255, 0, 255)
BENT_RISE = 15
BENT_REACH = (3.4, -1.5, 0.0)
BENT_REACH_PAD = 30


def logged_number(lines, prefix):
    """The number after prefix on the first line that starts with it, or None."""
    for line in lines:
        if line.startswith(prefix):
            try:
                return float(line[len(prefix):])
            except ValueError:
                return None
    return None


def check_motion_log(lines):
    if "Particles: Bent emitter at 0.0 -3.0 0.0" not in lines:
        return ['no "Particles: Bent emitter at 0.0 -3.0 0.0" line']
    # Read through the particle calls (Scripts/Particles/ParticlesMotion.cs):
    # Shrink holds particles it does not draw, and the force lifts Bent's.
    problems = []
    shrink = logged_number(lines, "Particles: Shrink particles at frame 50: ")
    if shrink is None or shrink <= 0:
        problems.append("want Shrink to hold particles at frame 50, logged %s" % shrink)
    rise = logged_number(lines, "Particles: Bent mean velocity y at frame 50: ")
    if rise is None or rise <= 0:
        problems.append("want Bent's mean velocity y above 0 at frame 50, logged %s" % rise)
    return problems


def check_motion_picture(width, height, channels, rows):
    problems = []
    found = pictures.kinds_by_row((width, height, channels, rows), lambda colour: "bent" if near(colour, BENT, 16)
                                  else "shrink" if near(colour, SHRINK, 8) else None)
    bent = found.get("bent", [])
    magenta = len(found.get("shrink", []))
    if magenta:
        problems.append("%d pixels of the shrunk emitter's colour" % magenta)
    if len(bent) < 50:
        problems.append("%d pixels of the bent stream's colour, want at least 50" % len(bent))
        return problems
    xs = sorted(x for x, _ in bent)
    median = xs[len(xs) // 2]
    left = [y for x, y in bent if x < median]
    right = [y for x, y in bent if x >= median]
    if not left or not right:
        problems.append("the bent stream does not split at x %d" % median)
        return problems
    left_y = sum(left) / len(left)
    right_y = sum(right) / len(right)
    # Screen y grows downwards: the force lifts the far half.
    if left_y - right_y < BENT_RISE:
        problems.append("the bent stream's right half lies %.1f pixels above its left, want at least %d"
                        % (left_y - right_y, BENT_RISE))
    reach = project(BENT_REACH)[0] + BENT_REACH_PAD
    beyond = sum(1 for x, _ in bent if x > reach)
    if beyond:
        problems.append("%d bent stream pixels right of x %.0f (the limit holds it to 3 units)" % (beyond, reach))
    return problems


# Particle birth (Scenes/ParticlesBirth.cpp): "Cone" at (0, -2, 4) heading
# along world +x, start colour (0.2, 0.4, 1), darkening to a fifth at one
# second of age; "Cubes" falls under a tenth of the physics world's gravity.
CONE = (0.0, -2.0, 4.0)
CONE_START = (51, 102, 255)
CUBES_EMITTER = (-2.5, 1.0, 0.0)


def check_birth_log(lines):
    want = "Particles: cone at (0.00, -2.00, 4.00) heading (1.00, 0.00, 0.00) gravity (0.00, -9.81, 0.00)"
    return [] if want in lines else ['no line "%s"' % want]


# Where the cone's particles can be: from the emitter to a little beyond the
# four units two seconds at 2 units a second take them, within the cone's
# widening (0.1 + 4 tan 15 degrees, about 1.2 units, and their size) of its
# axis. The sky and the bluish hit particles lie well above it.
CONE_REACH = ((0.0, -3.3, 4.0), (4.5, -0.7, 4.0))
CONE_PAD = 30


def cone_box():
    (x0, y0), (x1, y1) = project(CONE_REACH[0]), project(CONE_REACH[1])
    return min(x0, x1) - CONE_PAD, min(y0, y1) - CONE_PAD, max(x0, x1) + CONE_PAD, max(y0, y1) + CONE_PAD


def is_cone_colour(colour):
    r, g, b = colour
    return b >= r + 25 and b >= g + 25 and not near(colour, HIT, 12)


def mean_column_height(points):
    """The vertical spread of a set of pixels: the mean over its columns of
    each column's extent in rows."""
    columns = {}
    for x, y in points:
        top, bottom = columns.get(x, (y, y))
        columns[x] = (min(top, y), max(bottom, y))
    return sum(bottom - top + 1 for top, bottom in columns.values()) / float(len(columns))


def check_birth_picture(width, height, channels, rows):
    """The cone's young particles show the start colour; the cone widens and
    darkens along its way; the cubes' farthest pixels have fallen below
    their emitter's row."""
    problems = []
    cone = []
    cubes = []
    box = cone_box()
    # Each pixel's colour: whether it is the cone's, whether the cubes'.
    found = pictures.kinds_by_row((width, height, channels, rows), lambda colour: (is_cone_colour(colour), near(colour, CUBES, 8))
                                  if is_cone_colour(colour) or near(colour, CUBES, 8) else None)
    for (of_cone, of_cubes), places in found.items():
        for x, y in places:
            if box[0] <= x <= box[2] and box[1] <= y <= box[3] and of_cone:
                cone.append((x, y, tuple(rows[y][x * channels:x * channels + 3])))
            elif of_cubes:
                cubes.append((x, y))
    # In the picture's order, row by row, as the cone's pixels were always listed.
    cone.sort(key=lambda pixel: (pixel[1], pixel[0]))
    cubes.sort(key=lambda pixel: (pixel[1], pixel[0]))
    if len(cone) < 500:
        return problems + ["%d pixels of the cone's colours, want at least 500" % len(cone)]

    young_x, young_y = project((CONE[0] + 0.3, CONE[1], CONE[2]))
    young = [c for x, y, c in cone if (x - young_x) ** 2 + (y - young_y) ** 2 <= 40 * 40]
    if not young:
        problems.append("no cone pixel within 40 pixels of %s" % ((young_x, young_y),))
    else:
        brightest = max(young, key=sum)
        if not near(brightest, CONE_START, 24):
            problems.append("the youngest cone pixels are %s, not near the start colour %s" % (brightest, CONE_START))

    low = min(x for x, _, _ in cone)
    high = max(x for x, _, _ in cone)
    third = (high - low) / 3.0
    left = [(y, c) for x, y, c in cone if x <= low + third]
    right = [(y, c) for x, y, c in cone if x >= high - third]
    spread_left = mean_column_height([(x, y) for x, y, _ in cone if x <= low + third])
    spread_right = mean_column_height([(x, y) for x, y, _ in cone if x >= high - third])
    if spread_right <= 2 * spread_left:
        problems.append("the cone spreads %.1f rows in its right third and %.1f in its left" %
                        (spread_right, spread_left))
    bright_left = sum(sum(c) for _, c in left) / (3.0 * len(left))
    bright_right = sum(sum(c) for _, c in right) / (3.0 * len(right))
    if bright_right >= 0.5 * bright_left:
        problems.append("the cone's right third is %.1f bright, its left %.1f" % (bright_right, bright_left))

    emitter_x, emitter_y = project(CUBES_EMITTER)
    if cubes:
        cubes.sort(key=lambda p: abs(p[0] - emitter_x), reverse=True)
        farthest = cubes[:max(1, len(cubes) // 20)]
        mean_y = sum(y for _, y in farthest) / float(len(farthest))
        if mean_y <= emitter_y:
            problems.append("the farthest cubes lie at row %.0f, not below their emitter's %.0f" % (mean_y, emitter_y))
    return problems


# The colliding emitters (Scenes/ParticlesCollision.cpp): "Drop" from
# (-3, 0, 0) straight down onto the plane through (-3, -2, 0), which kills its
# particles; "Hit" from (-1, 2.5, 0) onto the box collider of "Block".
DROP = (255, 128, 0)
HIT = (153, 204, 255)  # (0.6, 0.8, 1): bluish, so left out of the cone's colours
DROP_EMITTER = (-3.0, 0.0, 0.0)
DROP_FLOOR = (-3.0, -2.0, 0.0)
DROP_BELOW = (-3.0, -2.2, 0.0)
DROP_PAD = 30
COLLISION_COUNT_PREFIX = "Particles: %s collision messages at frame 100: "


def check_collision_log(lines):
    counts = {}
    for name in ("Hit", "Block"):
        prefix = COLLISION_COUNT_PREFIX % name
        found = [line[len(prefix):] for line in lines if line.startswith(prefix)]
        if len(found) != 1 or not found[0].isdigit():
            return ['no single "%s<count>" line' % prefix]
        counts[name] = int(found[0])
    problems = []
    if counts["Hit"] != counts["Block"]:
        problems.append("the system saw %d collision messages and the block %d" % (counts["Hit"], counts["Block"]))
    if counts["Hit"] < 20:
        problems.append("%d collision messages by frame 100, want at least 20" % counts["Hit"])
    return problems


def check_collision_picture(width, height, channels, rows):
    left, top = project(DROP_EMITTER)
    _, floor = project(DROP_FLOOR)
    _, below = project(DROP_BELOW)
    between = under = 0
    for x, y in pictures.kinds_by_row((width, height, channels, rows), lambda colour: near(colour, DROP, 12)).get(True, []):
        if y > below:
            under += 1
        elif abs(x - left) <= DROP_PAD and top - DROP_PAD <= y <= floor:
            between += 1
    problems = []
    if between == 0:
        problems.append("no pixel of the dropped particles' colour between their emitter and the floor plane")
    if under:
        problems.append("%d pixels of the dropped particles' colour below the floor plane" % under)
    return problems


COUNTER_PREFIX = "Particles: Counter particles at frame "
# frame: (least, most). A burst of 10 at time 0 and 30 a second, each living
# one to two seconds: none dies before frame 50 (one second at 1/50 s a frame).
COUNTER_RANGES = {10: (15, 17), 50: (39, 41), 100: (29, 71), 200: (29, 71)}


def counter_counts(lines):
    counts = {}
    for line in lines:
        if line.startswith(COUNTER_PREFIX):
            frame, _, count = line[len(COUNTER_PREFIX):].partition(": ")
            if frame.isdigit() and count.isdigit():
                counts[int(frame)] = int(count)
    return counts


def check_counter_log(lines):
    """The counted emitter's lines (Scripts/Particles/ParticleProbe.cs)."""
    problems = []
    if "Particles: Counter bursts 1 of 10 at 0.0, rate 30.0" not in lines:
        problems.append('no line "Particles: Counter bursts 1 of 10 at 0.0, rate 30.0"')
    counts = counter_counts(lines)
    for frame, (least, most) in sorted(COUNTER_RANGES.items()):
        if frame not in counts:
            problems.append('no "%s%d" line' % (COUNTER_PREFIX, frame))
        elif not least <= counts[frame] <= most:
            problems.append("Counter holds %d particles at frame %d, want %d to %d" %
                            (counts[frame], frame, least, most))
    stream = [line for line in lines if line.startswith("Particles: Stream particles in box at frame 50: ")]
    if not stream:
        problems.append('no "Stream particles in box at frame 50" line')
    else:
        k, _, n = stream[0].rpartition(": ")[2].partition(" of ")
        if not (k.isdigit() and n.isdigit() and int(n) > 0 and k == n):
            problems.append("want every Stream particle in its box: %s" % stream[0])
    if 60 not in counts:
        problems.append('no "%s60" line' % COUNTER_PREFIX)
    else:
        want = "Particles: Counter at frame 61: isPaused True particles %d" % counts[60]
        if want not in lines:
            problems.append('no line "%s"' % want)
    return problems


# The legacy particle components (Scenes/ParticlesLegacy.cpp): the one-shot
# "LegacyBurst" at (-3, 3, 0), whose one-second batch dies and whose animator
# then destroys its game object; "LegacyRain" at (3, 4.5, 3) raining onto the
# box of "RainCatcher" at (3, 2.5, 3) with collision messages on.
LEGACY_BURST_LINES = ("Particles: LegacyBurst present at frame 10: True",
                      "Particles: LegacyBurst present at frame 150: False")


def check_legacy_log(lines):
    problems = ['no line "%s"' % want for want in LEGACY_BURST_LINES if want not in lines]
    counts = {}
    for name in ("LegacyRain", "RainCatcher"):
        prefix = COLLISION_COUNT_PREFIX % name
        found = [line[len(prefix):] for line in lines if line.startswith(prefix)]
        if len(found) != 1 or not found[0].isdigit():
            return problems + ['no single "%s<count>" line' % prefix]
        counts[name] = int(found[0])
    if counts["LegacyRain"] != counts["RainCatcher"]:
        problems.append("the legacy rain saw %d collision messages and its catcher %d" %
                        (counts["LegacyRain"], counts["RainCatcher"]))
    if counts["RainCatcher"] <= 0:
        problems.append("no legacy rain collision message by frame 100")
    return problems


# The emitter on a skinned quad (Scenes/ParticlesSkin.cpp): every particle it
# holds at frame 50 stands on a vertex as the bones pose it, some on the vertex
# that the second bone moved.
SKIN_PREFIX = "Particles: Skin particles at frame 50: "


def check_skin_log(lines):
    found = [line[len(SKIN_PREFIX):] for line in lines if line.startswith(SKIN_PREFIX)]
    if not found:
        return ['no "%s" line' % SKIN_PREFIX.strip()]
    match = re.match(r"(\d+) of (\d+) on the posed vertices, (\d+) from the second bone$", found[0])
    if match is None:
        return ["cannot read the skin line: %s" % found[0]]
    on, total, second = (int(g) for g in match.groups())
    if total <= 0 or on != total or second <= 0:
        return ["want every skin particle on a posed vertex and some from the second bone: %s" % found[0]]
    return []


# The drawn legacy particles (Scenes/ParticlesLegacyDrawn.cpp): "LegacyGlow" at
# (3, 3, 0), 40 particles a second living one second, coloured (128, 255, 255)
# and drawn as billboards; cleared by its script at frame 60.
LEGACY_GLOW = (128, 255, 255)
LEGACY_GLOW_AT = (3.0, 3.0, 0.0)
LEGACY_GLOW_REACH = 120
LEGACY_GLOW_PREFIX = "Particles: LegacyGlow particles at frame %d: "


def check_legacy_glow_log(lines):
    counts = {}
    for frame in (50, 61):
        prefix = LEGACY_GLOW_PREFIX % frame
        found = [line[len(prefix):] for line in lines if line.startswith(prefix)]
        if len(found) != 1 or not found[0].isdigit():
            return ['no single "%s<count>" line' % prefix]
        counts[frame] = int(found[0])
    problems = []
    if abs(counts[50] - 40) > 2:
        problems.append("LegacyGlow held %d particles at frame 50, want 40 +- 2" % counts[50])
    if counts[61] > 1:
        problems.append("LegacyGlow held %d particles a frame after its clear, want at most 1" % counts[61])
    return problems


def check_legacy_glow_picture(width, height, channels, rows):
    cx, cy = project(LEGACY_GLOW_AT)
    near_glow = left_of_centre = 0
    for x, y in pictures.kinds_by_row((width, height, channels, rows),
                                      lambda colour: near(colour, LEGACY_GLOW, 16)).get(True, []):
        if x < width / 2:
            left_of_centre += 1
        elif (x - cx) ** 2 + (y - cy) ** 2 <= LEGACY_GLOW_REACH ** 2:
            near_glow += 1
    problems = []
    if near_glow == 0:
        problems.append("no pixel of the legacy glow's colour within %d pixels of (%.0f, %.0f)" %
                        (LEGACY_GLOW_REACH, cx, cy))
    if left_of_centre:
        problems.append("%d pixels of the legacy glow's colour left of the centre" % left_of_centre)
    return problems
