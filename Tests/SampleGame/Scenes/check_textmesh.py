"""Checks of "TextMesh": the 3D text "Orvel" (a TextMesh with its mesh
renderer, Scenes/TextMeshScene.cpp) in the engine's default font, drawn with
the font's material, and the canvas text of the Canvas scene beside it. The
probe (Scripts/TextMesh/TextMeshProbe.cs) logs the text mesh's settings, its
material, the renderer's bounds (the glyphs' quads) and their corners on the
screen, and the canvas text's rectangle.

The text mesh is the lettering of a sign: a board of dark green paint on two
wooden posts on a grass field under a gradient sky, lit by the sun; the board
takes no shadows, so its face is one colour round the letters. The glyphs'
sizes are the system font's (whichever face of "DejaVu Sans" the font
finds), so the bounds are checked against ranges and the picture against the
rectangle the logged bounds project to: every pixel of the board that is not
the board's colour lies inside it, the glyphs reach its four sides, the text
colour fills part of each fifth of it (one letter each, roughly), and no
pixel of the text colour shows elsewhere.

The canvas text (Scripts/Canvas/CanvasText.cs, at the text mesh's 64
pixels) lays "Orvel" out with the text generator at the left of its
rectangle, again whenever the text mesh's requests rebuild the font's
texture: its glyphs lie inside that rectangle, none elsewhere; it stands over
the sky and the field."""

import math
import re

import pictures
import sample_run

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
# The sign's board (Scenes/TextMeshScene.cpp): its face's corners in the
# world, just behind the text's plane.
BOARD = ((-5.8, -0.9, 0.02), (-0.2, 1.9, 0.02))
# Points of the board's face (fractions of it) clear of the text, where its
# colour is read.
BOARD_SAMPLES = ((0.03, 0.05), (0.97, 0.05), (0.03, 0.95), (0.97, 0.95), (0.5, 0.04), (0.5, 0.96))
# Pixels this far from the board's colour in a channel are drawn ones.
DRAWN = 12
# Pixels this near the text colour in each channel are glyphs wherever they are.
TEXT_LIKE = 60
# The sign's posts below the board and the crate, in the world.
POSTS = ((-5.2, -1.7, 0.13), (-0.8, -1.7, 0.13))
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


def picture_point(point):
    """A world point's picture pixel (x, y from the bottom)."""
    x, y = project(point)
    return x * FACTOR, y * FACTOR


def board_box():
    """The board's face in the picture (left, bottom, right, top)."""
    (x0, y0), (x1, y1) = picture_point(BOARD[0]), picture_point(BOARD[1])
    return x0, y0, x1, y1


def check_picture(path):
    problems = sample_run.check_colours(path, [])
    if problems:
        return problems
    _, (sky, grass) = sample_run.pixels(path, [(0, 959), (1279, 0)])
    if not (sky[2] > sky[0] + 30 and sky[2] > sky[1]):
        problems.append("the top left corner is %s, not the sky's blue" % (sky,))
    if not pictures.grass_green(grass):
        problems.append("the bottom right corner is %s, not the grass's green" % (grass,))
    for index, post in enumerate(POSTS):
        x, y = picture_point(post)
        box = (x - 4, y - 20, x + 4, y + 20)
        share = pictures.share(path, pictures.planks_brown, box, step=2)
        if share < 0.7:
            problems.append("the sign's post %d %s is wood at %.2f of its pixels" % (index + 1, box, share))
    rect = _LAST_RECT.get("rect")
    if rect is None:
        return problems + ["no bounds logged for the picture's text rectangle"]
    return problems + check_text(path, [v * FACTOR for v in rect])


def board_colour(path):
    """The board's one colour, read at points of its face clear of the text;
    and problems: the points disagree, or it is not the dark green paint."""
    left, bottom, right, top = board_box()
    points = [(int(left + fx * (right - left)), int(bottom + fy * (top - bottom))) for fx, fy in BOARD_SAMPLES]
    _, values = sample_run.pixels(path, points)
    colour = values[0]
    problems = []
    if any(not sample_run.near(colour, value, 3) for value in values):
        problems.append("the sign's board is not one colour round the text: %s at %s" % (values, points))
    r, g, b = colour
    if not (g > r + 15 and g > b and max(colour) < 130):
        problems.append("the sign's board is %s, not its dark green paint" % (colour,))
    return colour, problems


def check_text(path, rect):
    """The drawn pixels of the picture against the text mesh's rectangle (x,
    y, width, height in picture pixels, y from the bottom): on the sign's
    board, the pixels not of its colour; elsewhere, those of the text's."""
    width, height, channels, rows = sample_run.read_picture(path)
    board, problems = board_colour(path)
    # The board's face, but for its anti-aliased rim.
    bx0, by0, bx1, by1 = board_box()
    bx0, by0, bx1, by1 = bx0 + 2, by0 + 2, bx1 - 2, by1 - 2
    x0, y0, w, h = rect
    x1, y1 = x0 + w, y0 + h
    # Anti-aliased edges and the glyphs' own bearings: a pixel's slack.
    slack = 1.5
    if not (bx0 <= x0 - slack and x1 + slack <= bx1 and by0 <= y0 - slack and y1 + slack <= by1):
        return problems + ["the text mesh's rectangle %s is not on the sign's board %s" %
                           (" ".join("%.1f" % v for v in rect), " ".join("%.1f" % v for v in (bx0, by0, bx1, by1)))]
    drawn = []  # (x, y) of every drawn pixel
    # The canvas text's rectangle in the picture, and its text-coloured pixels.
    cx0, cy0 = CANVAS_TEXT[0] * FACTOR - slack, CANVAS_TEXT[1] * FACTOR - slack
    cx1, cy1 = (CANVAS_TEXT[0] + CANVAS_TEXT[2]) * FACTOR + slack, (CANVAS_TEXT[1] + CANVAS_TEXT[3]) * FACTOR + slack
    canvas_text = 0
    fifths = [0] * 5
    outside = 0
    first_outside = None
    # What each colour is (asked once per colour): of the text within 40
    # levels, of the board within DRAWN, like the text, of the text within 24.
    kind = pictures.remembered(lambda rgb: (sample_run.near(TEXT, rgb, 40),
                                            all(abs(c - k) <= DRAWN for c, k in zip(rgb, board)),
                                            sample_run.near(TEXT, rgb, TEXT_LIKE), sample_run.near(TEXT, rgb, 24)))
    for row_index, row in enumerate(rows):
        y = height - 1 - row_index
        cy = y + 0.5
        colours = list(zip(row[0::channels], row[1::channels], row[2::channels]))
        kinds = list(map(kind, colours))
        if not (cy0 <= cy <= cy1 or by0 <= cy <= by1 or y0 - slack <= cy <= y1 + slack):
            # Off the canvas text's, the board's and the rectangle's rows: only
            # the text's colour counts, as outside.
            like = [x for x, k in enumerate(kinds) if k[2]]
            if like:
                outside += len(like)
                if first_outside is None:
                    first_outside = (like[0], y, colours[like[0]])
            continue
        for x, (near_canvas_text, board_like, text_like, text_colour) in enumerate(kinds):
            cx = x + 0.5
            if cx0 <= cx <= cx1 and cy0 <= cy <= cy1:
                canvas_text += 1 if near_canvas_text else 0
                continue
            on_board = bx0 <= cx <= bx1 and by0 <= cy <= by1
            if on_board and board_like:
                continue
            in_rect = x0 - slack <= cx <= x1 + slack and y0 - slack <= cy <= y1 + slack
            if not in_rect:
                if on_board or text_like:
                    outside += 1
                    if first_outside is None:
                        first_outside = (x, y, colours[x])
                continue
            drawn.append((x, y))
            if text_colour:
                fifths[min(4, max(0, int((cx - x0) / w * 5)))] += 1
    if canvas_text < 2000:
        problems.append("the canvas text: %d pixels of the text colour in its rectangle, not at least 2000" % canvas_text)
    if outside:
        problems.append("%d pixels off the board's colour on it, or of the text's colour off it, outside the text "
                        "mesh's and the canvas text's rectangles %s, the first %s" %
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
