"""Checks of "Text": the probe (Scripts/Text/TextProbe.cs) lists the
installed fonts, makes a dynamic font of "DejaVu Sans", asks it for the
glyphs of "Orvel" at size 32, lays "Hello" out through a text generator
(plainly, with best fit in a 120 x 40 box and without a font) and reads the
GUI text's colour back. The picture shows the GUI text "ORVEL" in opaque red
centred on the screen (Scenes/TextScene.cpp), the game's title on a dark
plate framed in gold, and nothing else red: one line of capitals 32 pixels
high on the 640 x 480 screen, captured at twice that size, whose five glyphs
stand apart side by side with thin strokes, the O a ring, the E three bars
off its stem and the L a stem with a foot. Text placed from another anchor,
mirrored, upside down, missing glyphs or drawn as filled quads fails one of
those. Round the plate the lit yard shows: the gradient sky above, the grass
field below, the wooden crates on the left and the stone pillar on the
right."""

import re

import pictures
import sample_run

LINES = [
    "Text: dynamic font DejaVu Sans",
    "Text: character Q false",
    "Text: generator vertices 24 characters 6 lines 1",
    "Text: generator null font False 0",
    "Text: guitext color 1 0 0 1",
]

OS_FONTS = re.compile(r"^Text: os fonts ([0-9]+)$")
CHARACTER = re.compile(r"^Text: character O true advance ([0-9]+\.[0-9]+) size 32$")
BEST_FIT = re.compile(r"^Text: generator best fit ([0-9]+)$")
def find(lines, pattern):
    for line in lines:
        match = pattern.match(line)
        if match:
            return match.group(1)
    return None


def check_log(lines):
    problems = sample_run.expect_lines(lines, LINES)
    fonts = find(lines, OS_FONTS)
    if fonts is None or int(fonts) < 1:
        problems.append("no installed font listed (%s)" % fonts)
    advance = find(lines, CHARACTER)
    if advance is None or float(advance) <= 0.0:
        problems.append("no glyph of 'O' with a positive advance (%s)" % advance)
    size = find(lines, BEST_FIT)
    if size is None or not 10 <= int(size) <= 40:
        problems.append("the best-fit size %s is not within 10 to 40" % size)
    return problems


def is_red(rgb):
    """A glyph's pixel: strongly red (the edges' blend into the dark plate is left out)."""
    r, g, b = rgb
    return r > 150 and g < 80 and b < 80


def is_ink(rgb):
    """Any of a glyph's pixels, its blended edges too: red over the dark plate."""
    r, g, b = rgb
    return r > 90 and r > 2.5 * max(g, b)


# The capture is twice the screen's size: the text's centre is the picture's,
# its capitals about 0.73 of 32 screen pixels high (DejaVu Sans), 46 in the
# picture, and the word about 200 wide.
CENTRE = (640, 480)
CENTRE_TOLERANCE = 8
HEIGHT = (38, 56)
WIDTH = (160, 250)
GLYPHS = "ORVEL"
# Each glyph is a capital of the line's full height, at least this wide; the
# red ink covers this share of the text's box (thin strokes, not a filled box).
GLYPH_LEAST_WIDTH = 14
GLYPH_LEAST_HEIGHT = 0.9
INK = (0.06, 0.4)


def ink_runs(cells):
    """The (first, last) indices of each run of true cells."""
    runs, start = [], None
    for i, cell in enumerate(list(cells) + [False]):
        if cell and start is None:
            start = i
        elif not cell and start is not None:
            runs.append((start, i - 1))
            start = None
    return runs


def glyph_boxes(path, box):
    """Each glyph's box (left, bottom, right, top) within the text's box (and
    a margin of its blended edges): the runs of picture columns holding ink,
    each trimmed to its inked rows; and the inked pixels."""
    left, bottom, right, top = box
    left, bottom, right, top = left - 2, bottom - 2, right + 2, top + 2
    red = {(x, y) for x, y, rgb in pictures.scan(path, (left, bottom, right, top), step=1) if is_ink(rgb)}
    glyphs = []
    for first, last in ink_runs(any((x, y) in red for y in range(bottom, top + 1)) for x in range(left, right + 1)):
        rows = [y for y in range(bottom, top + 1) if any((x, y) in red for x in range(left + first, left + last + 1))]
        glyphs.append((left + first, min(rows), left + last, max(rows)))
    return glyphs, red


def check_shapes(glyphs, red):
    """The O a ring (its middle clear, ink on each side), the E three bars
    off a stem on its left, the L a stem on its left with a foot along the
    bottom and its upper right clear."""
    problems = []
    o, e, l = glyphs[0], glyphs[3], glyphs[4]

    def ink(x0, y0, x1, y1):
        return sum(1 for x in range(x0, x1 + 1) for y in range(y0, y1 + 1) if (x, y) in red)

    def middle(box):
        return (box[0] + box[2]) // 2, (box[1] + box[3]) // 2

    mx, my = middle(o)
    if ink(mx - 4, my - 4, mx + 4, my + 4) or not all(
            ink(*side) for side in ((o[0], my - 3, mx, my + 3), (mx, my - 3, o[2], my + 3),
                                    (mx - 3, o[1], mx + 3, my), (mx - 3, my, mx + 3, o[3]))):
        problems.append("the O %s is not a ring: ink in its middle or a side without ink" % (o,))
    _, ey = middle(e)
    bars = ink_runs(any((x, y) in red for x in range(e[2] - 4, e[2] + 1)) for y in range(e[1], e[3] + 1))
    if len(bars) != 3 or ink(e[0], e[1], e[0] + 4, e[3]) < 0.8 * (e[3] - e[1]):
        problems.append("the E %s has %d bars at its right, not 3 off a stem on its left" % (e, len(bars)))
    lx, ly = middle(l)
    if (ink(l[0], l[1], l[0] + 4, l[3]) < 0.8 * (l[3] - l[1]) or ink(lx, l[1], l[2], l[1] + 4) < 0.5 * (l[2] - lx)
            or ink(lx + 2, ly, l[2], l[3])):
        problems.append("the L %s is not a stem on its left with a foot along the bottom" % (l,))
    return problems


def check_picture(path):
    problems = sample_run.check_colours(path, [])
    if problems:
        return problems
    return check_title(path) + check_plate(path) + check_yard(path)


def check_title(path):
    """The red title's box, its ink and its five glyphs' shapes."""
    problems = []
    box, hits = pictures.bounds(path, is_red, step=1)
    if box is None:
        return ["no red glyph pixels"]
    left, bottom, right, top = box
    width, height = right - left + 1, top - bottom + 1
    centre = ((left + right) / 2.0, (bottom + top) / 2.0)
    # All red lies in the text's box: a red pixel anywhere else widens it.
    if any(abs(c - e) > CENTRE_TOLERANCE for c, e in zip(centre, CENTRE)):
        problems.append("the red text's box %s is centred on (%.0f, %.0f), not about %s" % (box, centre[0], centre[1], CENTRE))
    if not (WIDTH[0] <= width <= WIDTH[1] and HEIGHT[0] <= height <= HEIGHT[1]):
        problems.append("the red text's box %s is %d x %d, not %d to %d wide and %d to %d high"
                        % (box, width, height, WIDTH[0], WIDTH[1], HEIGHT[0], HEIGHT[1]))
    ink = hits / float(width * height)
    if not INK[0] <= ink <= INK[1]:
        problems.append("red covers %.2f of the text's box %s, not %.2f to %.2f (thin strokes)" % (ink, box, INK[0], INK[1]))
    if problems:
        return problems
    glyphs, red = glyph_boxes(path, box)
    if len(glyphs) != len(GLYPHS):
        return ["the text's box %s holds %d separate glyphs %s, not the %d of %s"
                % (box, len(glyphs), glyphs, len(GLYPHS), GLYPHS)]
    for name, glyph in zip(GLYPHS, glyphs):
        if glyph[2] - glyph[0] + 1 < GLYPH_LEAST_WIDTH or glyph[3] - glyph[1] + 1 < GLYPH_LEAST_HEIGHT * height:
            problems.append("the %s %s is not a capital at least %d wide of the line's height %d"
                            % (name, glyph, GLYPH_LEAST_WIDTH, height))
    return problems + check_shapes(glyphs, red)


# The title's plate (a GUI texture beneath the text): 200 x 60 screen pixels
# about the centre, a dark slate at alpha 224 / 255 framed by 3 pixels of gold.
PLATE = (CENTRE[0] - 200, CENTRE[1] - 60, CENTRE[0] + 199, CENTRE[1] + 59)
PLATE_FRAME = 6


# The fill's texels (Scenes/TextScene.cpp) and its alpha: over any colour of
# the yard behind it, a channel lies between the fill's share of its texel
# and that plus the yard's share of full brightness.
PLATE_FILL = (18, 22, 30)
PLATE_ALPHA = 224 / 255.0
PLATE_TOLERANCE = 3


def is_plate(rgb):
    """The plate's fill: dark slate, the yard behind it showing through a little."""
    return all(PLATE_ALPHA * fill - PLATE_TOLERANCE <= value <= PLATE_ALPHA * fill + (1.0 - PLATE_ALPHA) * 255 + PLATE_TOLERANCE
               for value, fill in zip(rgb, PLATE_FILL))


def is_gold(rgb):
    return pictures.hue_near(rgb, 42, spread=10, saturation=0.5, value=0.7)


def check_plate(path):
    """The plate's fill round the text (inside its frame, beyond the glyphs'
    box) and its gold frame on all four sides."""
    left, bottom, right, top = PLATE
    inner = PLATE_FRAME + 2
    problems = []
    for name, box in (("left of the text", (left + inner, bottom + inner, left + 60, top - inner)),
                      ("right of the text", (right - 60, bottom + inner, right - inner, top - inner)),
                      ("above the text", (left + inner, top - inner - 20, right - inner, top - inner)),
                      ("below the text", (left + inner, bottom + inner, right - inner, bottom + inner + 20))):
        share = pictures.share(path, is_plate, box, step=3)
        if share < 1.0:
            problems.append("the title's plate %s %s is its dark fill at %.2f of its pixels, not all" % (name, box, share))
    for name, box in (("left", (left, bottom + 10, left + PLATE_FRAME - 2, top - 10)),
                      ("right", (right - PLATE_FRAME + 2, bottom + 10, right, top - 10)),
                      ("bottom", (left + 10, bottom, right - 10, bottom + PLATE_FRAME - 2)),
                      ("top", (left + 10, top - PLATE_FRAME + 2, right - 10, top))):
        share = pictures.share(path, is_gold, box, step=2)
        if share < 0.9:
            problems.append("the plate's %s frame %s is gold at %.2f of its pixels" % (name, box, share))
    # Just outside the plate the yard shows, not the plate.
    outside = pictures.share(path, is_plate, (left - 24, bottom, left - 8, top), step=2)
    if outside > 0.5:
        problems.append("left of the plate its dark fill shows at %.2f of the pixels: the plate is wider" % outside)
    return problems


# The yard (Scenes/TextScene.cpp): the camera at EYE looking at TARGET, the
# crates' and the pillar's fronts facing it.
EYE = (0.0, 2.6, -9.0)
TARGET = (0.0, 0.8, 0.0)
CRATE = (-3.6, 0.6, 0.4)  # the big crate's front face
PILLAR = (3.4, 1.3, 1.05)  # the pillar's front, half way up


def sky_blue(rgb):
    r, g, b = rgb
    return b > r + 30 and b > g and b > 150


def stone_grey(rgb):
    """Flagstones and their mortar: grey, neither sky nor grass nor wood."""
    return max(rgb) - min(rgb) < 20 and max(rgb) >= 30


def check_yard(path):
    """The sky along the top, the grass along the bottom, the crate's planks
    and the pillar's stone where the camera shows them."""
    at = pictures.looking(EYE, TARGET)
    problems = []
    for what, predicate, box, least in (
            ("the sky along the top", sky_blue, (0, 900, 1279, 959), 0.98),
            ("the grass along the bottom", pictures.grass_green, (0, 0, 1279, 120), 0.9),
            ("the crate's planks", pictures.planks_brown, at(CRATE, 30), 0.6),
            ("the pillar's stone", stone_grey, at(PILLAR, 16), 0.8)):
        share = pictures.share(path, predicate, box, step=3)
        if share < least:
            problems.append("%s %s: %.2f of its pixels, not at least %.2f" % (what, box, share, least))
    return problems
