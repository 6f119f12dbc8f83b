"""Checks of "NavigationArea" played on its own (the floor's navigation data
that "Navigation" loads beside itself): its data loads with it, with nothing
said of the baked link it skips; and its picture: the area's marker, a 2 m
box of orange paint on a flagstone pad in a lit grass field under a gradient
sky, seen from 3 m up and 8 m in front of it."""

import pictures
import sample_run

PLACE = (100.0, 0.0, 0.0)
EYE = (100.0, 3.0, -8.0)
YAW, PITCH = pictures.look_at(EYE, (100.0, 1.0, 0.0))
# The marker's box stands from y 0.1 to 2.1 on the pad, x and z within 1 of the place.
MARKER_HALF, MARKER_FOOT, MARKER_TOP = 1.0, 0.1, 2.1
PAD_HALF = 2.0


def at(point):
    return pictures.pixel(point, EYE, YAW, PITCH)


def sky_blue(rgb):
    return pictures.hue_near(rgb, 215, spread=20, saturation=0.2)


def marker_orange(rgb):
    return pictures.hue_near(rgb, 25, spread=12, saturation=0.5)


def stone_grey(rgb):
    _, saturation, value = pictures.hsv(rgb)
    return saturation < 0.15 and 0.2 <= value <= 0.85


def check_log(lines):
    problems = sample_run.expect_lines(lines, [
        "NavigationArea: played on its own, floor True",
        "NavigationArea: done after 10 frames",
    ])
    problems += ["%r" % line for line in lines if "NavMesh" in line and ("failed" in line or "Failed" in line)]
    return problems


def expect_share(path, what, predicate, box, least):
    found = pictures.share(path, predicate, box, step=4)
    return [] if found >= least else ["%s: %.2f of %s of its kind, not at least %.2f" % (what, found, box, least)]


def check_picture(path):
    problems = sample_run.check_colours(path, [])
    if problems:
        return problems
    x, y = PLACE[0], MARKER_FOOT
    front = -MARKER_HALF
    # The marker's front face, its middle and its sides.
    middle = at((x, (MARKER_FOOT + MARKER_TOP) / 2, front))
    left = at((x - MARKER_HALF, (MARKER_FOOT + MARKER_TOP) / 2, front))
    right = at((x + MARKER_HALF, (MARKER_FOOT + MARKER_TOP) / 2, front))
    top = at((x, MARKER_TOP, front))
    foot = at((x, y, front))
    problems += expect_share(path, "the marker's face", marker_orange,
                             (left[0] + 8, foot[1] + 8, right[0] - 8, top[1] - 8), 0.95)
    # Beside it the field, beyond the pad, and above it the sky: no orange.
    for name, centre in (("left of the marker", (left[0] - 60, middle[1])), ("right of the marker", (right[0] + 60, middle[1])),
                         ("above the marker", (middle[0], top[1] + 60))):
        problems += pictures.expect_none(path, name, marker_orange, pictures.around(centre, 10))
    # The pad's front strip, in front of the marker.
    pad = at((x, MARKER_FOOT, -(MARKER_HALF + PAD_HALF) / 2))
    problems += expect_share(path, "the pad", stone_grey, (pad[0] - 40, pad[1] - 6, pad[0] + 40, pad[1] + 6), 0.6)
    # The sky across the top, the grass across the bottom and either side.
    problems += expect_share(path, "the sky", sky_blue, (0, 880, 1279, 959), 0.95)
    problems += expect_share(path, "the field", pictures.grass_green, (0, 0, 1279, 80), 0.95)
    for side in (0, 1160):
        problems += expect_share(path, "the field beside the pad", pictures.grass_green, (side, 200, side + 119, 400), 0.95)
    return problems
