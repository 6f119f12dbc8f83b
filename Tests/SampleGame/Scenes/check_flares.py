"""Checks of "Flares" (Scenes/FlaresScene.cpp holds the same numbers).

The probe (Scripts/Flares/FlareProbe.cs) logs the projector's material queue
(2000: the projector then draws at 2501, after the opaque ground) and the lens
flare's brightness and fade speed. Both pictures show the projector's red
disc on the lit sand (red alone: the projector multiplies the ground by it)
with the black rest of its square around it and the lit sand outside the
square (where the flare's ghost lies over them, in the second picture
alone), and the orange halo over the torch post against the dark hedge: its
centre brighter than the hedge beside it by an orange glow (red rising the
most, blue not at all), and dimmer half its size away. The first picture
("flares", frame 6) adds the lens flare, which the scene's own picture (frame
12, the lens flare switched off) lacks: the flare's light is what the first
picture holds over the second. The sun's warm glow adds to the sky round the
sun's direction (it is directional: at infinity) and nothing beyond the
element's rim; the cyan ghost adds its colour at the centre of the view
over the sand. Every position is projected here from the camera.
"""

import math

import sample_run

WIDTH, HEIGHT = 1280, 960
TOLERANCE = 12

# The camera at (0, 2.2, -8) looking at (0, 0.6, 0), 60 degrees of vertical field, 4:3.
CAMERA = (0.0, 2.2, -8.0)
TARGET = (0.0, 0.6, 0.0)
TAN_HALF_FOV = math.tan(math.radians(30.0))
ASPECT = 4.0 / 3.0

# The projector's square on the ground (half size 2 about the origin) and its disc (radius 24 of 64 texels).
SQUARE_HALF = 2.0
DISC_RADIUS = 2.0 * 24.0 / 32.0
# The sun turned 200 degrees about y, then 10 down: the direction it shines from.
SUN_YAW, SUN_PITCH = math.radians(200.0), math.radians(10.0)
SUN_DIRECTION = (-math.sin(SUN_YAW) * math.cos(SUN_PITCH), math.sin(SUN_PITCH),
                 -math.cos(SUN_YAW) * math.cos(SUN_PITCH))
# The flare's elements: the warm glow at the sun (size 20) and the cyan ghost at the centre (size 4),
# each a quad of half side size / 100 at unit depth with a soft round glow in it.
SUN_ELEMENT_SIZE = 20.0
GHOST_SIZE = 4.0
GHOST = (0, 115, 128)  # (0, 0.45, 0.5)
HALO = (-3.5, 2.0, 1.0)
HALO_SIZE = 0.6

LINES = ["Flares: projector material queue 2000 flare brightness 1 fade 1000"]


def normalized(v):
    length = math.sqrt(sum(c * c for c in v))
    return tuple(c / length for c in v)


def camera_axes():
    forward = normalized(tuple(t - c for t, c in zip(TARGET, CAMERA)))
    right = normalized((forward[2], 0.0, -forward[0]))
    up = (forward[1] * right[2] - forward[2] * right[1], forward[2] * right[0] - forward[0] * right[2],
          forward[0] * right[1] - forward[1] * right[0])
    return right, up, forward


def direction_to_camera(d):
    return tuple(sum(a * b for a, b in zip(d, axis)) for axis in camera_axes())


def to_camera(point):
    return direction_to_camera(tuple(p - c for p, c in zip(point, CAMERA)))


def pixel_of(x, y, z):
    """The pixel of a camera-space point (x, y), y counted from the bottom row."""
    ndc_x = x / (z * TAN_HALF_FOV * ASPECT)
    ndc_y = y / (z * TAN_HALF_FOV)
    return int(round(WIDTH / 2 * (1 + ndc_x))), int(round(HEIGHT / 2 * (1 + ndc_y)))


def project(point):
    """The pixel of a world point (x, y), y counted from the bottom row."""
    return pixel_of(*to_camera(point))


def offset_pixel(point, dx):
    """The pixel dx camera units to the right of point, at its depth."""
    x, y, z = to_camera(point)
    return pixel_of(x + dx, y, z)


def ground(x, z):
    return project((x, 0.0, z))


def is_red(colour):
    return colour[0] >= 60 and colour[1] <= TOLERANCE and colour[2] <= TOLERANCE


def is_black(colour):
    return max(colour) <= TOLERANCE


def is_sand(colour):
    """The lit sand: a warm mid tone, red above green above blue."""
    r, g, b = colour
    return r >= 90 and r >= g >= b and b >= 0.4 * r


def check_log(lines):
    return sample_run.expect_lines(lines, LINES)


def projection_points():
    """(name, pixel, test, what) of the projection: the disc's centre and, along
    each axis, the disc, the square round it and the sand outside it."""
    inside = DISC_RADIUS * 0.8
    between = (DISC_RADIUS + SQUARE_HALF) / 2
    outside = SQUARE_HALF + 1.0
    points = [("the disc's centre", ground(0.0, 0.0), is_red, "red")]
    for name, (x, z) in (("right", (1, 0)), ("left", (-1, 0)), ("far", (0, 1)), ("near", (0, -1))):
        points.append(("the disc, %s" % name, ground(x * inside, z * inside), is_red, "red"))
        points.append(("the square around the disc, %s" % name, ground(x * between, z * between), is_black, "black"))
        points.append(("the ground outside the square, %s" % name, ground(x * outside, z * outside), is_sand, "sand"))
    return points


def colour_at(picture, point):
    width, height, channels, rows = picture
    x, y = point
    row = rows[height - 1 - y]
    return tuple(row[x * channels:x * channels + 3])


def difference(on, off, point):
    return tuple(a - b for a, b in zip(colour_at(on, point), colour_at(off, point)))


def read(label, path):
    try:
        picture = sample_run.read_picture(path)
    except (ValueError, IndexError, OSError, TypeError) as error:
        return None, ["%s: no readable picture at %s: %s" % (label, path, error)]
    if picture[:2] != (WIDTH, HEIGHT):
        return None, ["%s: picture size %dx%d" % (label, picture[0], picture[1])]
    return picture, []


def check_picture(path):
    problems = []
    on, found = read("flares", sample_run.extra_picture(path, "flares"))
    problems += found
    off, found = read("flare off", path)
    problems += found
    for label, picture in (("flares", on), ("flare off", off)):
        if picture is None:
            continue
        for name, point, test, what in projection_points():
            if picture is on and covered_by_ghost(point):
                continue
            colour = colour_at(picture, point)
            if not test(colour):
                problems.append("%s: %s at %s is %s, not %s" % (label, name, point, colour, what))
        problems += check_halo(label, picture)
    if on is not None and off is not None:
        problems += check_flare(on, off)
    return problems


def covered_by_ghost(point):
    """Whether the cyan ghost at the centre of the view adds to the pixel at point."""
    radius = GHOST_SIZE * 0.01 / TAN_HALF_FOV * HEIGHT / 2
    return max(abs(point[0] - WIDTH // 2), abs(point[1] - HEIGHT // 2)) <= radius + 2


def check_flare(on, off):
    """What the lens flare adds: the warm glow round the sun's point and
    nothing beyond its rim, the cyan ghost at the centre of the view."""
    problems = []
    x, y, z = direction_to_camera(SUN_DIRECTION)
    sun = pixel_of(x, y, z)
    if not (0 < sun[0] < WIDTH and 0 < sun[1] < HEIGHT):
        return ["the sun's point %s is out of view" % (sun,)]
    # The element's radius in pixels: its half side at unit depth.
    radius = SUN_ELEMENT_SIZE * 0.01 / TAN_HALF_FOV * HEIGHT / 2
    for name, (dx, dy) in (("left", (-1, 0)), ("right", (1, 0)), ("below", (0, -1))):
        point = (int(sun[0] + dx * radius * 0.6), int(sun[1] + dy * radius * 0.6))
        dr, dg, db = difference(on, off, point)
        if not (dr >= 20 and dg >= 50 and db <= 0.6 * dg):
            problems.append("the sun's glow %s of the sun at %s adds %s, not a warm glow" % (name, point, (dr, dg, db)))
        point = (int(sun[0] + dx * radius * 1.15), int(sun[1] + dy * radius * 1.15))
        added = difference(on, off, point)
        if max(abs(c) for c in added) > 3:
            problems.append("beyond the sun's glow %s of the sun, at %s, the flare adds %s" % (name, point, added))
    centre = (WIDTH // 2, HEIGHT // 2)
    added = difference(on, off, centre)
    if not sample_run.near(GHOST, added, TOLERANCE):
        problems.append("the cyan ghost at the centre adds %s, not %s" % (added, GHOST))
    if not is_sand(colour_at(off, centre)):
        problems.append("flare off: the centre is %s, not the sand" % (colour_at(off, centre),))
    return problems


def check_halo(label, picture):
    """An orange glow at the halo's point over the hedge beside it, dimmer half its size away."""
    centre = project(HALO)
    half = offset_pixel(HALO, HALO_SIZE * 0.5)
    beside = offset_pixel(HALO, HALO_SIZE * 2.0)
    at_centre, at_half, hedge = (colour_at(picture, p) for p in (centre, half, beside))
    problems = []
    if max(hedge) > 70:
        problems.append("%s: the hedge beside the halo at %s is %s, not dark" % (label, beside, hedge))
    glow = tuple(a - b for a, b in zip(at_centre, hedge))
    if not (glow[0] >= 150 and 0.3 * glow[0] <= glow[1] <= 0.75 * glow[0] and glow[2] <= TOLERANCE):
        problems.append("%s: the halo's centre at %s is %s over the hedge's %s, not an orange glow" %
                        (label, centre, at_centre, hedge))
    if not (sum(at_half) + TOLERANCE < sum(at_centre) and at_half[0] > at_half[1] and
            at_half[2] <= hedge[2] + TOLERANCE):
        problems.append("%s: the halo at %s (%s) is not a dimmer orange than at its centre (%s)" %
                        (label, half, at_half, at_centre))
    return problems
