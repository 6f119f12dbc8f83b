"""Checks of the first scene, "Main", as the tour plays it (its own cases are
player-plays.sh and player-captures.sh, which use the picture checks here):
its start line, the spinner's first report, and its picture of the last
frame. The camera stands 3 up and 8 back looking at the origin, over a lit
grass field under a gradient sky; the sun shines down at 50 degrees, turned 30
degrees right of the camera's view, away from it. The picture shows:
- the sky at the top corners and above the middle: the gradient's tone of
  each pixel's direction (deep blue overhead, paler towards the horizon);
- the lit grass at the bottom corners and the bottom middle (green the largest
  channel);
- the ball's soft shadow on the grass, darker than the lit grass in front of
  it;
- the red painted spinner in the middle, turned: after 54 degrees its yellow
  band, across the top of its front face (which spans the middle unturned),
  has gone left of the middle with that face."""

import math

import pictures
import sample_run

# The reports the scene makes on purpose (sample_run.check_reports): the
# frame-10 exception of its thrower script.
EXPECTED_REPORTS = ("InvalidOperationException: The sample throws on frame 10",)

WIDTH, HEIGHT = 1280, 960
EYE = (0.0, 3.0, -8.0)
PITCH = math.degrees(math.atan2(3.0, 8.0))
# The sky's tones (SampleLook::Day): zenith and horizon.
ZENITH = (0.22, 0.42, 0.78)
HORIZON = (0.74, 0.83, 0.92)
# The sun's colour, and the direction towards it.
SUN = (1.0, 0.96, 0.88)
SUN_PITCH, SUN_YAW = math.radians(50.0), math.radians(30.0)
TOWARDS_SUN = (-math.sin(SUN_YAW) * math.cos(SUN_PITCH), math.sin(SUN_PITCH), -math.cos(SUN_YAW) * math.cos(SUN_PITCH))
# The ball's centre and radius, and the tint of the spinner's paint as the
# scene gives it (its colour raised by 1.5).
BALL, BALL_RADIUS = (2.5, 1.0, 0.0), 0.5
SPINNER_TINT = (1.35, 0.45, 0.3)


def level(value):
    return int(round(min(max(value, 0.0), 1.0) * 255.0))


def view_direction(x, y):
    """The world direction through the centre of pixel (x, y from the bottom)."""
    tangent = math.tan(math.radians(30.0))
    vx = ((x + 0.5) / WIDTH * 2.0 - 1.0) * tangent * WIDTH / HEIGHT
    vy = ((y + 0.5) / HEIGHT * 2.0 - 1.0) * tangent
    p = math.radians(PITCH)
    d = (vx, vy * math.cos(p) - math.sin(p), vy * math.sin(p) + math.cos(p))
    length = math.sqrt(sum(c * c for c in d))
    return tuple(c / length for c in d)


def sky_colour(x, y):
    """The gradient sky's tone at pixel (x, y), above the horizon, away from the sun."""
    d = view_direction(x, y)
    t = math.sqrt(max(d[1], 0.0))
    return tuple(level(h + (z - h) * t) for h, z in zip(HORIZON, ZENITH))


SKY_POINTS = [("the sky's top left corner", (0, 959)), ("the sky's top right corner", (1279, 959)),
              ("the sky above the middle", (640, 900)), ("the sky just above the horizon", (640, 800))]
GROUND_POINTS = [("the grass's bottom left corner", (0, 0)), ("the grass's bottom right corner", (1279, 0)),
                 ("the grass at the bottom middle", (640, 40)), ("the grass left of the spinner", (250, 400))]


def is_grass(rgb):
    r, g, b = rgb
    return g >= r + 15 and g >= b + 30 and 40 <= g <= 200


def check_sky_and_grass(path):
    """Problems of the sky and the lit grass where they show in a capture of the scene."""
    problems = sample_run.check_colours(path, [(name, point, sky_colour(*point)) for name, point in SKY_POINTS])
    _, values = sample_run.pixels(path, [point for _, point in GROUND_POINTS])
    for (name, point), value in zip(GROUND_POINTS, values):
        if not is_grass(value):
            problems.append("%s at %s is %s, not lit grass" % (name, point, value))
    return problems


def ground_point(point):
    """Where the sun's ray through point meets the ground."""
    t = point[1] / TOWARDS_SUN[1]
    return tuple(p - c * t for p, c in zip(point, TOWARDS_SUN))


def mean_luminance(path, centre, half=4):
    width, height, channels, rows = sample_run.read_picture(path)
    x0, y0 = centre
    total, count = 0.0, 0
    for y in range(y0 - half, y0 + half + 1, 2):
        row = rows[height - 1 - y]
        for x in range(x0 - half, x0 + half + 1, 2):
            r, g, b = row[x * channels:x * channels + 3]
            total += 0.3 * r + 0.59 * g + 0.11 * b
            count += 1
    return total / count


def check_shadow(path):
    """The ball's shadow: the grass round the point below the ball along the
    sun's rays is at most 0.7 as bright as the lit grass 2 units nearer the
    camera (the shadow of strength 0.75 leaves the ambient and a quarter of the sun)."""
    shadow = ground_point(BALL)
    shaded = pictures.pixel(shadow, EYE, 0.0, PITCH)
    lit = pictures.pixel((shadow[0], 0.0, shadow[2] - 2.0), EYE, 0.0, PITCH)
    dark, bright = mean_luminance(path, shaded), mean_luminance(path, lit)
    if not dark <= 0.7 * bright:
        return ["the ball's shadow at %s is %.0f bright, the lit grass at %s %.0f: no shadow" % (shaded, dark, lit, bright)]
    return []


def check_log(lines):
    return sample_run.expect_lines(lines, [
        'Sample started: product "Sample Game", scene "Main"',
        "Frame 60 (frame count 60): spinner at 54.0 degrees",
    ])


def check_picture(path):
    problems = check_sky_and_grass(path)
    if not problems:
        _, (centre,) = sample_run.pixels(path, [(640, 500)])
        if not (centre[0] > centre[1] + 40 and centre[0] > centre[2] + 40):
            problems.append("the middle is %s, not the red spinner" % (centre,))
    if not problems:
        problems += check_shadow(path)
    if not problems:
        problems += check_spinner_turn(path)
    return problems


def check_spinner_turn(path):
    area = (450, 380, 830, 620)
    band, hits = pictures.bounds(path, lambda rgb: pictures.hue_near(rgb, 57, spread=10, saturation=0.5, value=0.5),
                                 area, step=1)
    problems = []
    if band is None or hits < 400 or band[2] > 640:
        problems.append("the spinner's band: %d pixels in %s, not at least 400 left of the middle" % (hits, band))
    return problems


def spinner_front_normal(degrees):
    a = math.radians(degrees)
    return (-math.sin(a), 0.0, -math.cos(a))
