"""Checks of "Flares" (Scenes/FlaresScene.cpp holds the same numbers).

The probe (Scripts/Flares/FlareProbe.cs) logs the projector's material queue
(2000: the projector then draws at 2501, after the opaque ground) and the lens
flare's brightness and fade speed. The first picture ("flares", frame 6)
shows the projector's red disc on the ground with the black rest of its
square around it and the white ground outside the square, the flare's yellow
element at the sun's projected point and its cyan one at the centre of the
view (over the disc's centre), and the orange halo, brighter at its centre
than half its size away. The scene's own picture (frame 12, the lens flare
switched off) shows the projection alone, the disc's centre red again, and
neither flare colour. Every position is projected here from the camera.
"""

import math

import sample_run

WIDTH, HEIGHT = 1280, 960
TOLERANCE = 12

# The camera at (0, 3, -8) looking at the origin, 60 degrees of vertical field, 4:3.
CAMERA = (0.0, 3.0, -8.0)
TAN_HALF_FOV = math.tan(math.radians(30.0))
ASPECT = 4.0 / 3.0

# The projector's square on the ground (half size 2 about the origin) and its disc (radius 24 of 64 texels).
SQUARE_HALF = 2.0
DISC_RADIUS = 2.0 * 24.0 / 32.0
SUN = (3.0, 2.0, 10.0)
HALO = (-3.0, 2.0, 0.0)
HALO_SIZE = 0.6

RED = (255, 0, 0)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
YELLOW = (255, 255, 0)
CYAN = (0, 255, 255)
ORANGE = (255, 128, 0)

LINES = ["Flares: projector material queue 2000 flare brightness 1 fade 1000"]


def camera_axes():
    forward = tuple(-c for c in CAMERA)
    length = math.sqrt(sum(c * c for c in forward))
    forward = tuple(c / length for c in forward)
    right = (1.0, 0.0, 0.0)
    up = (forward[1] * right[2] - forward[2] * right[1], forward[2] * right[0] - forward[0] * right[2],
          forward[0] * right[1] - forward[1] * right[0])
    return right, up, forward


def to_camera(point):
    right, up, forward = camera_axes()
    d = tuple(p - c for p, c in zip(point, CAMERA))
    return tuple(sum(a * b for a, b in zip(d, axis)) for axis in (right, up, forward))


def project(point):
    """The pixel of a world point (x, y), y counted from the bottom row."""
    x, y, z = to_camera(point)
    ndc_x = x / (z * TAN_HALF_FOV * ASPECT)
    ndc_y = y / (z * TAN_HALF_FOV)
    return int(round(WIDTH / 2 * (1 + ndc_x))), int(round(HEIGHT / 2 * (1 + ndc_y)))


def offset_pixel(point, dx):
    """The pixel dx camera units to the right of point, at its depth."""
    x, y, z = to_camera(point)
    ndc_x = (x + dx) / (z * TAN_HALF_FOV * ASPECT)
    ndc_y = y / (z * TAN_HALF_FOV)
    return int(round(WIDTH / 2 * (1 + ndc_x))), int(round(HEIGHT / 2 * (1 + ndc_y)))


def ground(x, z):
    return project((x, 0.0, z))


def near(expected, actual):
    return sample_run.near(expected, actual, TOLERANCE)


def check_log(lines):
    return sample_run.expect_lines(lines, LINES)


def projection_expectations(label, with_centre):
    inside = DISC_RADIUS * 0.9
    between = (DISC_RADIUS + SQUARE_HALF) / 2
    outside = SQUARE_HALF + 1.0
    expectations = []
    if with_centre:
        expectations.append(("%s: the disc's centre" % label, ground(0.0, 0.0), RED))
    for name, (x, z) in (("right", (1, 0)), ("left", (-1, 0)), ("far", (0, 1)), ("near", (0, -1))):
        expectations.append(("%s: the disc, %s" % (label, name), ground(x * inside, z * inside), RED))
        expectations.append(("%s: the square around the disc, %s" % (label, name), ground(x * between, z * between),
                             BLACK))
        expectations.append(("%s: the ground outside the square, %s" % (label, name),
                             ground(x * outside, z * outside), WHITE))
    return expectations


def check_picture(path):
    problems = []
    first = sample_run.extra_picture(path, "flares")
    sun = project(SUN)
    centre = (WIDTH // 2, HEIGHT // 2)
    expectations = projection_expectations("flares", False)
    expectations += [("flares: the yellow element at the sun", sun, YELLOW),
                     ("flares: the cyan element at the centre", centre, CYAN)]
    problems += sample_run.check_colours(first, expectations)
    if not problems or not problems[0].startswith("no picture"):
        problems += check_halo(first)

    expectations = projection_expectations("flare off", True)
    expectations.append(("flare off: the sun's point", sun, BLACK))
    problems += sample_run.check_colours(path, expectations)
    return problems


def check_halo(path):
    """An orange glow at the halo's point, brighter there than half its size away."""
    centre = project(HALO)
    half = offset_pixel(HALO, HALO_SIZE * 0.5)
    try:
        _, (at_centre, at_half) = sample_run.pixels(path, [centre, half])
    except (ValueError, IndexError, OSError) as error:
        return ["%s is not a readable PNG: %s" % (path, error)]
    problems = []
    if not near(ORANGE, at_centre):
        problems.append("flares: the halo's centre at %s is %s, not %s" % (centre, at_centre, ORANGE))
    if not (at_half[0] + TOLERANCE < at_centre[0] + at_centre[1] and sum(at_half) + TOLERANCE < sum(at_centre)):
        problems.append("flares: the halo at %s (%s) is not dimmer than at its centre (%s)" % (half, at_half,
                                                                                              at_centre))
    if at_half[2] > TOLERANCE or at_half[0] < at_half[1]:
        problems.append("flares: the halo at %s is %s, not orange" % (half, at_half))
    return problems
