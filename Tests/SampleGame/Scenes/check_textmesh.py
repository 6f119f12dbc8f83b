"""Checks of "TextMesh": the 3D text "Orvel" (a TextMesh with its mesh
renderer, Scenes/TextMeshScene.cpp) in the engine's default font, drawn with
the font's material, and the canvas text of the Canvas scene beside it. The
probe (Scripts/TextMesh/TextMeshProbe.cs) logs the text mesh's settings, its
material, the renderer's bounds (the glyphs' quads) and their corners on the
screen, and the canvas text's rectangle.

The glyphs' sizes are the system font's (whichever face of "DejaVu Sans" the
font finds), so the bounds are checked against ranges and the picture
against the rectangle the logged bounds project to: every pixel that is not
the clear colour lies inside it, the glyphs reach its four sides, and the
text colour fills part of each fifth of it (one letter each, roughly).

The canvas text (Scripts/Canvas/CanvasText.cs, at the text mesh's 64
pixels) lays "Orvel" out with the text generator at the left of its
rectangle, again whenever the text mesh's requests rebuild the font's
texture: its glyphs lie inside that rectangle, none elsewhere."""

import math
import re

import png_pixels
import sample_run

CLEAR = (26, 31, 41)  # (0.1, 0.12, 0.16)
TEXT = (255, 220, 60)
# The text mesh stands at (-3, 0.5, 0), centred on it (anchor 4, alignment 1).
POSITION = (-3.0, 0.5, 0.0)
# 64-pixel glyphs at character size 0.25 and the font's pixel scale 0.1:
# 1.6 units a line. "Orvel" is some 3 to 4.5 units wide.
EXTENT_X = (1.4, 2.4)
EXTENT_Y = (0.6, 1.1)
# The camera: at (0, 0, -10) looking along +z, 60 degrees of vertical field,
# on a 640 x 480 screen; the picture is captured at twice that.
CAMERA_Z = -10.0
SCREEN = (640, 480)
FACTOR = 2
TAN_HALF_FOV = math.tan(math.radians(30.0))
# The canvas text: anchors (0.55, 0.35)-(0.95, 0.65) of the screen.
CANVAS_TEXT = (352, 168, 256, 144)
# Pixels this far from the clear colour in a channel are drawn ones.
DRAWN = 12
# Pixels of the text colour (glyph cores) each fifth of the rectangle holds at least.
TEXT_PIXELS_PER_FIFTH = 40

LINES = [
    'TextMesh: text "Orvel", font Arial, size 64, character size 0.250, anchor 4, alignment 1',
    "TextMesh: color 1.000 0.863 0.235 1.000",
    "TextMesh: material Font Material, shader GUI/Text Shader supported",
    "TextMesh: glyph texture Arial",
    'TextMesh: canvas text rect %d %d %d %d, text "Orvel"' % CANVAS_TEXT,
]

NUMBER = r"(-?[0-9]+\.[0-9]+)"
BOUNDS = re.compile(r"^TextMesh: bounds center \(%s, %s, %s\) extents \(%s, %s, %s\)$" % ((NUMBER,) * 6))
SCREEN_RECT = re.compile(r"^TextMesh: screen rect %s %s %s %s$" % ((NUMBER,) * 4))


def find(lines, pattern):
    for line in lines:
        match = pattern.match(line)
        if match:
            return [float(value) for value in match.groups()]
    return None


def project(point):
    """A world point on the screen (x, y from the lower left, in pixels)."""
    x, y, z = point
    depth = z - CAMERA_Z
    half_height = depth * TAN_HALF_FOV
    half_width = half_height * SCREEN[0] / SCREEN[1]
    return ((0.5 + 0.5 * x / half_width) * SCREEN[0], (0.5 + 0.5 * y / half_height) * SCREEN[1])


def screen_rect(bounds):
    """The screen rectangle (x, y, width, height) of the bounds' front face."""
    cx, cy, cz, ex, ey, _ = bounds
    x0, y0 = project((cx - ex, cy - ey, cz))
    x1, y1 = project((cx + ex, cy + ey, cz))
    return x0, y0, x1 - x0, y1 - y0


# The text mesh's screen rectangle from the bounds of the run whose log was
# checked last: the scene checks run check_log, then check_picture, on each run.
_LAST_RECT = {}


def check_log(lines):
    problems = sample_run.expect_lines(lines, LINES)
    bounds = find(lines, BOUNDS)
    _LAST_RECT.clear()
    if bounds is None:
        return problems + ["no bounds line"]
    _LAST_RECT["rect"] = screen_rect(bounds)
    cx, cy, cz, ex, ey, ez = bounds
    if abs(cx - POSITION[0]) > 0.02 or abs(cy - POSITION[1]) > 0.2 or abs(cz - POSITION[2]) > 1e-3:
        problems.append("the bounds are centred at (%g, %g, %g), not near (%g, %g, %g)" % ((cx, cy, cz) + POSITION))
    if not (EXTENT_X[0] <= ex <= EXTENT_X[1] and EXTENT_Y[0] <= ey <= EXTENT_Y[1] and ez <= 1e-3):
        problems.append("the bounds' extents (%g, %g, %g) are not those of one line of five glyphs" % (ex, ey, ez))
    logged = find(lines, SCREEN_RECT)
    expected = screen_rect(bounds)
    if logged is None:
        problems.append("no screen rect line")
    elif any(abs(a - b) > 0.5 for a, b in zip(logged, expected)):
        problems.append("the camera puts the bounds at %s on the screen, not %s" %
                        (" ".join("%.3f" % v for v in logged), " ".join("%.3f" % v for v in expected)))
    return problems


def check_picture(path):
    problems = sample_run.check_colours(path, [("top left corner", (0, 959), CLEAR),
                                               ("bottom right corner", (1279, 0), CLEAR)])
    if problems:
        return problems
    rect = _LAST_RECT.get("rect")
    if rect is None:
        return ["no bounds logged for the picture's text rectangle"]
    return check_text(path, [v * FACTOR for v in rect])


def check_text(path, rect):
    """The drawn pixels of the picture against the text mesh's rectangle (x,
    y, width, height in picture pixels, y from the bottom)."""
    width, height, channels, rows = png_pixels.read_png(path)
    x0, y0, w, h = rect
    x1, y1 = x0 + w, y0 + h
    # Anti-aliased edges and the glyphs' own bearings: a pixel's slack.
    slack = 1.5
    drawn = []  # (x, y) of every drawn pixel
    # The canvas text's rectangle in the picture, and its text-coloured pixels.
    cx0, cy0 = CANVAS_TEXT[0] * FACTOR - slack, CANVAS_TEXT[1] * FACTOR - slack
    cx1, cy1 = (CANVAS_TEXT[0] + CANVAS_TEXT[2]) * FACTOR + slack, (CANVAS_TEXT[1] + CANVAS_TEXT[3]) * FACTOR + slack
    canvas_text = 0
    fifths = [0] * 5
    outside = 0
    first_outside = None
    for row_index, row in enumerate(rows):
        y = height - 1 - row_index
        for x in range(width):
            r, g, b = row[x * channels:x * channels + 3]
            if abs(r - CLEAR[0]) <= DRAWN and abs(g - CLEAR[1]) <= DRAWN and abs(b - CLEAR[2]) <= DRAWN:
                continue
            cx, cy = x + 0.5, y + 0.5
            if cx0 <= cx <= cx1 and cy0 <= cy <= cy1:
                canvas_text += 1 if sample_run.near(TEXT, (r, g, b), 40) else 0
                continue
            if not (x0 - slack <= cx <= x1 + slack and y0 - slack <= cy <= y1 + slack):
                outside += 1
                if first_outside is None:
                    first_outside = (x, y, (r, g, b))
                continue
            drawn.append((x, y))
            if sample_run.near(TEXT, (r, g, b), 24):
                fifths[min(4, max(0, int((cx - x0) / w * 5)))] += 1
    problems = []
    if canvas_text < 2000:
        problems.append("the canvas text: %d pixels of the text colour in its rectangle, not at least 2000" % canvas_text)
    if outside:
        problems.append("%d drawn pixels outside the text mesh's and the canvas text's rectangles %s, the first %s" %
                        (outside, " ".join("%.1f" % v for v in rect), first_outside))
    if not drawn:
        return problems + ["nothing drawn in the text mesh's rectangle %s" % " ".join("%.1f" % v for v in rect)]
    left = min(x for x, _ in drawn)
    right = max(x for x, _ in drawn) + 1
    bottom = min(y for _, y in drawn)
    top = max(y for _, y in drawn) + 1
    # The bounds are the laid-out line (the advances by the line height):
    # the glyphs, without their bearings, span most of its width, and from
    # the baseline to the capitals' tops most of its height.
    if right - left < 0.85 * w or top - bottom < 0.5 * h:
        problems.append("the glyphs span %d x %d pixels (%d to %d, %d to %d), too little of the rectangle's %.1f x %.1f" %
                        (right - left, top - bottom, left, right, bottom, top, w, h))
    # The first letter, the columns of drawn pixels up to the first clear
    # column: an "O", whose box's corners the glyph leaves clear (texels
    # around a glyph in the atlas that are not cleared show as its box).
    columns = set(x for x, _ in drawn)
    end = left
    while end in columns:
        end += 1
    letter = [(x, y) for x, y in drawn if x < end]
    ox0, ox1 = left, end - 1
    oy0, oy1 = min(y for _, y in letter), max(y for _, y in letter)
    drawn_set = set(letter)
    inset = 1
    for name, point in (("lower left", (ox0 + inset, oy0 + inset)), ("lower right", (ox1 - inset, oy0 + inset)),
                        ("upper left", (ox0 + inset, oy1 - inset)), ("upper right", (ox1 - inset, oy1 - inset))):
        if point in drawn_set:
            problems.append("the %s corner %s of the first letter's box (%d to %d, %d to %d) is drawn" %
                            ((name, point) + (ox0, ox1, oy0, oy1)))
    for index, count in enumerate(fifths):
        if count < TEXT_PIXELS_PER_FIFTH:
            problems.append("fifth %d of the text mesh's rectangle holds %d pixels of the text colour, fewer than %d" %
                            (index + 1, count, TEXT_PIXELS_PER_FIFTH))
    return problems
