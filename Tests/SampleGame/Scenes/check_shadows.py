"""Checks of "Shadows" (Scripts/Shadows/ShadowsProbe.cs): the quality level
and the sun it logs; in its picture each caster's shadow is darker than the
lit ground beside it by a margin, on the side away from the sun, and the
picture taken with the shadow distance at 0 shows no shadow there. The lamp
behind the far wall, which the scene's occlusion data hides, is no visible
local light of a render with the camera's occlusion culling on and one
without it, and the post under it is drawn only without it."""

import re

import png_pixels
import sample_run

# The reports the scene makes (sample_run.check_reports): played alone, its
# timing waits for the device by reading a pixel of the screen between frames.
EXPECTED_REPORTS = ("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.",)

LINES = [
    'Shadows: quality level 3 "Good", shadow distance 40.0, cascades 2',
    "Shadows: sun Soft shadows, strength 0.8, shining along (0.7, -0.7, 0.0)",
    "Shadows: shadow distance 0.0 for the picture without shadows",
    "Shadows: shadow distance 40.0 again",
    "Shadows: done after 6 frames",
    # Without shadows a render draws the six objects (the ground, the three
    # casters, the far wall and the post behind it: these first renders come
    # before the frame loop's first camera render builds the occlusion data
    # into the renderer scene, so they cull without it) and no shadow map.
    "Shadows: a render without shadows makes 6 draw calls, 0 shadow casters",
]
# With shadows the six objects go into the sun's map first.
WITH_SHADOWS = re.compile(r"^Shadows: a render with shadows makes (\d+) draw calls, (\d+) shadow casters$")
SHADOW_CASTERS = 6
# A render with the camera's occlusion culling on, then off.
OCCLUSION = re.compile(r"^Shadows: occlusion culling (on|off): (\d+) visible local lights, (\d+) draw calls$")
# Where each caster's shadow and the lit ground on the sun's side of it show,
# in screen pixels from the bottom left (the script logs them); the sun shines
# towards +x, so each shadow lies right of its lit point.
POINTS = {
    "box": ((217, 240), (123, 240)),
    "ball": ((330, 240), (250, 240)),
    "wall": ((464, 240), (398, 240)),
}
LINES += ["Shadows: %s shadow at %d %d, lit ground at %d %d" % ((caster,) + shadowed + lit)
          for caster, (shadowed, lit) in sorted(POINTS.items())]
FACTOR = 2  # the driver's capture factor: a screen pixel is 2 x 2 picture pixels
# Lit ground: 0.8 * (cos 45 + 0.15 ambient) = 0.69; in shadow 0.8 * (0.2 * cos 45 + 0.15) = 0.23.
LIT = 175
SHADOWED = 59
MARGIN = 60  # the least step from lit ground into a shadow
# The soft shadows' penumbra: at least this many picture pixels from shadow to
# lit ground across the far edge of the wall's shadow (hard edges take about 5).
SOFT_EDGE = 12
CLEAR = (64, 77, 102)  # (0.25, 0.3, 0.4)


_READ = {}


def read(path):
    """The picture's (width, height, channels, rows), read once."""
    if path not in _READ:
        _READ[path] = png_pixels.read_png(path)
    return _READ[path]


def mean_grey(path, centre, radius=2):
    """The mean of the channels over the (2 radius + 1)^2 block around centre."""
    width, height, channels, rows = read(path)
    total, count = 0, 0
    for y in range(centre[1] - radius, centre[1] + radius + 1):
        row = rows[height - 1 - y]
        for x in range(centre[0] - radius, centre[0] + radius + 1):
            total += sum(row[x * channels:x * channels + 3])
            count += 3
    return total / float(count)


def row_greys(path, y, x0, x1):
    """The mean of the channels of each pixel of row y from x0 to x1."""
    width, height, channels, rows = read(path)
    row = rows[height - 1 - y]
    return [sum(row[x * channels:x * channels + 3]) / 3.0 for x in range(x0, x1)]


def picture_points():
    """POINTS in picture pixels."""
    return {caster: tuple((x * FACTOR, y * FACTOR) for x, y in pair) for caster, pair in POINTS.items()}


def check_log(lines):
    problems = sample_run.expect_lines(lines, LINES)
    if sample_run.extra_capture_of(lines, "Shadows", "NoShadows") is None:
        problems.append("no capture line of the picture without shadows")
    counts = [m.groups() for m in (WITH_SHADOWS.match(line) for line in lines) if m]
    if len(counts) != 1:
        problems.append("no single line of a render with shadows")
    elif int(counts[0][1]) != SHADOW_CASTERS or int(counts[0][0]) <= SHADOW_CASTERS:
        problems.append("a render with shadows made %s draw calls with %s shadow casters (%d casters, more draws)"
                        % (counts[0] + (SHADOW_CASTERS,)))
    problems += check_occlusion(lines)
    return problems


def check_occlusion(lines):
    """The lamp behind the far wall is a visible local light only without
    occlusion culling, and the post behind the wall is drawn only then."""
    renders = [m.groups() for m in (OCCLUSION.match(line) for line in lines) if m]
    if [r[0] for r in renders] != ["on", "off"]:
        return ["no line of a render with occlusion culling on, then off (%s)" % renders]
    on, off = ((int(lights), int(draws)) for _, lights, draws in renders)
    problems = []
    if on[0] != 0:
        problems.append("with occlusion culling the lamp behind the far wall is still one of %d visible local lights"
                        % on[0])
    if off[0] != 1:
        problems.append("without occlusion culling %d visible local lights, not the lamp alone" % off[0])
    if off[1] != on[1] + 1:
        problems.append("without occlusion culling %d draw calls, not one more (the post behind the wall) than the "
                        "%d with it" % (off[1], on[1]))
    return problems


def check_picture(path):
    problems = sample_run.check_colours(path, [("the clear colour at the top left", (0, 959), CLEAR)])
    if problems:
        return problems
    points = picture_points()
    plain = sample_run.extra_picture(path, "NoShadows")
    plain_problems = sample_run.check_colours(plain, [("the clear colour at the top left", (0, 959), CLEAR)])
    problems += ["without shadows: " + p for p in plain_problems]
    for caster in sorted(points):
        shadowed, lit = points[caster]
        dark, bright = mean_grey(path, shadowed), mean_grey(path, lit)
        if abs(bright - LIT) > 10:
            problems.append("the lit ground beside the %s at %s is %.0f, not %d" % (caster, lit, bright, LIT))
        if dark > bright - MARGIN or abs(dark - SHADOWED) > 10:
            problems.append("the %s's shadow at %s is %.0f beside lit ground of %.0f (expected %d, at least %d darker)" %
                            (caster, shadowed, dark, bright, SHADOWED, MARGIN))
        if not plain_problems:
            flat = mean_grey(plain, shadowed)
            if abs(flat - bright) > 10:
                problems.append("without shadows the ground at the %s's shadow %s is %.0f, not lit as %.0f" %
                                (caster, shadowed, flat, bright))
    # Across the far edge of the wall's shadow the ground brightens over the penumbra.
    x, y = points["wall"][0]
    greys = row_greys(path, y, x, min(x + 200, 1279))
    leaves = next((i for i, g in enumerate(greys) if g > SHADOWED + 10), None)
    lit_at = next((i for i, g in enumerate(greys) if g >= LIT - 10), None)
    if leaves is None or lit_at is None:
        problems.append("no edge of the wall's shadow right of %s" % ((x, y),))
    elif lit_at - leaves < SOFT_EDGE:
        problems.append("the wall's shadow edge goes from shadow to light in %d pixels, not a soft edge of %d or more" %
                        (lit_at - leaves, SOFT_EDGE))
    return problems
