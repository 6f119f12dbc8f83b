"""Checks of "Canvas": the overlay canvas sized to the screen, its image and
text elements where their anchors put them, the will-render event once a
frame and once per capture tile, and OnGUI called for the overlays a capture
draws (a batch-mode frame draws none); and its picture.

The text element's script (CanvasText.cs) lays "Orvel" out with the text
generator and hands the glyphs to its canvas renderer: the picture shows the
yellow word at the left of the element's rectangle, centred on its height. The script calls of
the canvas (CanvasScripting.cs) are checked by the check_scripting_*
functions: snapped points and rectangles, screen-point tests, sorting,
vertex streams, depths, the two images they draw and the health bar.

The HUD lies over the game's view (Scenes/CanvasScene.cpp): a lit grass
field under a gradient sky, two trees on the left and a wooden crate on the
right, seen from a walker's eye turned 10 degrees up. The sky shows at the top
left, the grass at the bottom right and inside the text's "O", the crate and
the trees where the camera puts them, and the faded image blends half and
half with the sky round it."""

import re

import os

import pictures
import sample_run

# The reports the scene makes on purpose (sample_run.check_reports): none.
# The player ships the game skin, so a report that it could not be loaded
# fails the check like any other.
EXPECTED_REPORTS = ()

# The game's view behind the HUD: the camera at EYE turned 10 degrees up
# (yaw 0), the crate's front face and the trees' crowns in the world.
EYE = (0.0, 1.2, -8.0)
PITCH = -10.0
CRATE_FRONT = (5.9, 0.55, 1.95)
TREE_CROWNS = ((-7.0, 3.5, 9.0), (-2.5, 5.0, 16.0))
# The driver captures at twice the screen size.
FACTOR = 2
# Screen rectangles (x, y, width, height, lower left corner first) of the
# anchors (0.55, 0.55)-(0.9, 0.9) and (0.1, 0.1)-(0.9, 0.4) on 640 x 480.
IMAGE = (352, 264, 224, 168)
TEXT = (64, 48, 512, 144)

LINES = [
    "Canvas: screen 640 480",
    # The overlay canvas covers the screen at scale 1, centred on it.
    "Canvas: canvas size 640 480, position 320 240, scale 1",
    "Canvas: image rect %d %d %d %d" % IMAGE,
    'Canvas: text rect %d %d %d %d, text "Orvel"' % TEXT,
    # Frames 1 to 9 before the probe's last Update, and the four tiles of the
    # probe's capture at twice the screen size.
    "Canvas: will render canvases %d times" % (9 + FACTOR * FACTOR),
    # A layout and a repaint event for each tile.
    "Canvas: ongui calls in 5 frames 0, after a capture %d" % (2 * FACTOR * FACTOR),
]


def picture_point(rect, fx, fy):
    """The capture's pixel at fractions (fx, fy) of a screen rectangle."""
    x, y, width, height = rect
    return int((x + fx * width) * FACTOR), int((y + fy * height) * FACTOR)


def check_log(lines):
    problems = sample_run.expect_lines(lines, LINES)
    order = [line for line in sample_run.scene_lines(lines, "Canvas") if line in LINES]
    if order != [line for line in LINES if line in order]:
        problems.append("the lines come in another order")
    problems += check_scripting_log(lines)
    problems += sample_run.checker("Canvas_IMGUI").check_imgui_log(lines)
    return problems


def check_picture(path):
    problems = sample_run.check_colours(path, [])
    if problems:
        return problems
    return (check_view(path) + check_text_picture(path) + check_scripting_picture(path) + check_health_bar(path) +
            check_gui_layer(path) + sample_run.checker("Canvas_IMGUI").check_imgui_picture(path))


def sky_blue(rgb):
    r, g, b = rgb
    return b > r + 30 and b > g and b > 150


def check_view(path):
    """The game's view behind the HUD: the sky at the top left, the grass at
    the bottom right, the crate's planks and the trees' leaves."""
    _, (sky, grass) = sample_run.pixels(path, [(0, 959), (1279, 0)])
    problems = []
    if not sky_blue(sky):
        problems.append("the top left corner is %s, not the sky's blue" % (sky,))
    if not pictures.grass_green(grass):
        problems.append("the bottom right corner is %s, not the grass's green" % (grass,))
    for what, predicate, point, half, least in (
            ("the crate's planks", pictures.planks_brown, CRATE_FRONT, 30, 0.8),
            ("the near tree's leaves", pictures.grass_green, TREE_CROWNS[0], 20, 0.8),
            ("the far tree's leaves", pictures.grass_green, TREE_CROWNS[1], 16, 0.8)):
        box = pictures.around(pictures.pixel(point, EYE, 0.0, PITCH), half)
        share = pictures.share(path, predicate, box, step=2)
        if share < least:
            problems.append("%s %s: %.2f of its pixels, not at least %.2f" % (what, box, share, least))
    return problems


def text_colour(rgb):
    return pictures.hue_near(rgb, 45, spread=12, saturation=0.5, value=0.6)


def check_text_picture(path):
    """The word's glyphs inside the text element's rectangle: left-aligned in
    it, about as high as the font's 96 pixels (twice that in the capture),
    centred on its height, none outside it; the view behind it between the
    "O"'s strokes."""
    if not path:
        return ["no picture"]
    left, bottom = picture_point(TEXT, 0.0, 0.0)
    right, top = picture_point(TEXT, 1.0, 1.0)
    box, hits = pictures.bounds(path, text_colour, (left, bottom, right, top), step=1)
    if box is None or hits < 8000:
        return ["the text \"Orvel\": %d pixels of its colour in its rectangle, not at least 8000" % hits]
    problems = []
    if not 0 <= box[0] - left <= 40:
        problems.append("the text starts at x %d, not at its rectangle's left %d" % (box[0], left))
    if not 110 <= box[3] - box[1] <= 200:
        problems.append("the text is %d pixels high, not 110..200" % (box[3] - box[1]))
    middle = (bottom + top) / 2.0
    if abs((box[1] + box[3]) / 2.0 - middle) > 30:
        problems.append("the text's middle is at y %d, not near its rectangle's %d" % ((box[1] + box[3]) // 2, middle))
    # The "O": its hollow shows the grass behind it.
    o_width = (box[3] - box[1]) * 0.8
    hollow = (int(box[0] + o_width / 2), int((box[1] + box[3]) / 2))
    _, (inside,) = sample_run.pixels(path, [hollow])
    if not pictures.grass_green(inside):
        problems.append("inside the text's O at %s is %s, not the grass behind it" % (hollow, inside))
    problems += pictures.expect_none(path, "the text's colour above its rectangle", text_colour, (left, top + 4, right, top + 60))
    return problems


# The second image, under a canvas group at half alpha: the anchors
# (0.55, 0.42)-(0.9, 0.53) on 640 x 480.
FADED_IMAGE = (352, 201.6, 224, 52.8)

# The health bar (CanvasScripting.cs): its dark frame at the anchors
# (0.55, 0.915)-(0.9, 0.975), the red fill over (0.02, 0.2)-(0.72, 0.8) of it.
HEALTH_FRAME = (352, 439.2, 224, 28.8)
HEALTH_FILL = (0.02, 0.2, 0.72, 0.8)
HEALTH_DARK = (26, 28, 36)  # (0.1, 0.11, 0.14)
HEALTH_RED = (217, 38, 31)  # (0.85, 0.15, 0.12)

SCRIPTING_LINES = [
    # (10.3, 20.6) on the canvas's pixel grid, at scale 1.
    "Canvas: pixel adjust 10 21",
    "Canvas: contains True False",
    # 70000 truncated to 16 bits.
    "Canvas: sorting order 4464",
    "Canvas: default materials same True",
    "Canvas: split 4 6 0 1 2 3 4 5",
]


def scripting_values(lines, prefix):
    """The space-separated values after prefix on its line, or None."""
    for line in sample_run.scene_lines(lines, "Canvas"):
        if line.startswith(prefix):
            return line[len(prefix):].split()
    return None


def check_scripting_log(lines):
    problems = sample_run.expect_lines(lines, SCRIPTING_LINES)
    whole = re.compile(r"-?\d+$")
    rect = scripting_values(lines, "Canvas: pixel adjust rect ")
    if rect is None or len(rect) != 4 or not all(whole.match(value) for value in rect):
        problems.append("the snapped rectangle is not four whole numbers: %s" % rect)
    order = scripting_values(lines, "Canvas: render order ")
    if order is None or len(order) != 1 or not order[0].isdigit():
        problems.append("no render order of the nested canvas: %s" % order)
    depth = scripting_values(lines, "Canvas: depth ")
    if depth is None or len(depth) != 2 or not all(value.isdigit() for value in depth):
        problems.append("the image's depths after batching are not both at least 0: %s" % depth)
    return problems


def faded_over(background):
    """The opaque blue image at half alpha over a background colour."""
    return tuple(0.5 * c for c in background[:2]) + (0.5 * 255 + 0.5 * background[2],)


def check_scripting_picture(path):
    """The first image opaque green at three points; the second, opaque blue
    under its group's half alpha, half and half with the sky behind it at
    three points, the sky read just below and just above it at the same x and
    interpolated (its gradient is smooth there)."""
    if not path:
        return []
    problems = []
    for fx, fy in ((0.5, 0.5), (0.1, 0.2), (0.9, 0.8)):
        point = picture_point(IMAGE, fx, fy)
        try:
            _, values = sample_run.pixels(path, [point])
        except (ValueError, IndexError, OSError) as error:
            return ["%s is not a readable PNG: %s" % (path, error)]
        r, g, b = values[0]
        if not (g > 200 and r < 60 and b < 60):
            problems.append("the green image at %.1f, %.1f of it %s is %s" % (fx, fy, point, values[0]))
    below = picture_point(FADED_IMAGE, 0.0, 0.0)[1] - 3
    above = picture_point(FADED_IMAGE, 0.0, 1.0)[1] + 4
    for fx, fy in ((0.5, 0.5), (0.1, 0.2), (0.9, 0.8)):
        x, y = picture_point(FADED_IMAGE, fx, fy)
        _, (value, low, high) = sample_run.pixels(path, [(x, y), (x, below), (x, above)])
        if not (sky_blue(low) and sky_blue(high)):
            problems.append("the sky round the faded image at x %d is %s below and %s above it" % (x, low, high))
            continue
        t = (y - below) / float(above - below)
        expected = faded_over([a + t * (b - a) for a, b in zip(low, high)])
        if not all(abs(v - e) <= 10 for v, e in zip(value, expected)):
            problems.append("the faded blue image at %.1f, %.1f of it %s is %s, not (%.0f, %.0f, %.0f): blue at half alpha "
                            "over the sky" % ((fx, fy, (x, y), value) + expected))
    return problems


def check_health_bar(path):
    """The bar's red fill from its frame's left to 72 percent of it along
    the middle row, the dark frame round and right of it, the sky above it."""
    if not path:
        return []
    left, right = HEALTH_FILL[0], HEALTH_FILL[2]
    points = [("the fill at its left", picture_point(HEALTH_FRAME, left + 0.02, 0.5), HEALTH_RED),
              ("the fill's middle", picture_point(HEALTH_FRAME, (left + right) / 2, 0.5), HEALTH_RED),
              ("the fill at its right", picture_point(HEALTH_FRAME, right - 0.02, 0.5), HEALTH_RED),
              ("the frame right of the fill", picture_point(HEALTH_FRAME, (right + 1.0) / 2, 0.5), HEALTH_DARK),
              ("the frame below the fill", picture_point(HEALTH_FRAME, 0.4, 0.1), HEALTH_DARK),
              ("the frame above the fill", picture_point(HEALTH_FRAME, 0.4, 0.9), HEALTH_DARK)]
    _, values = sample_run.pixels(path, [point for _, point, _ in points])
    problems = ["the health bar: %s at %s is %s, not %s" % (name, point, value, colour)
                for (name, point, colour), value in zip(points, values) if not sample_run.near(colour, value, 10)]
    # Where the fill ends along the middle row: 70 percent of the frame's width.
    x0, y = picture_point(HEALTH_FRAME, 0.0, 0.5)
    x1, _ = picture_point(HEALTH_FRAME, 1.0, 0.5)
    _, row = sample_run.pixels(path, [(x, y) for x in range(x0, x1)])
    red = [x0 + i for i, value in enumerate(row) if sample_run.near(HEALTH_RED, value, 10)]
    expected = (picture_point(HEALTH_FRAME, left, 0.5)[0], picture_point(HEALTH_FRAME, right, 0.5)[0])
    if (not red or abs(red[0] - expected[0]) > 2 or abs(red[-1] + 1 - expected[1]) > 2
            or len(red) != red[-1] + 1 - red[0]):
        problems.append("the health bar's fill covers %d pixels from %s along its middle row, not all of x %d to %d" %
                        (len(red), (red[0], red[-1] + 1) if red else "nothing", expected[0], expected[1]))
    _, (above,) = sample_run.pixels(path, [picture_point(HEALTH_FRAME, 0.5, 1.0 + 6.0 / HEALTH_FRAME[3])])
    if not sky_blue(above):
        problems.append("above the health bar is %s, not the sky" % (above,))
    return problems


# The camera's GUI layer (Scenes/CanvasGUILayer.cpp): boxes (x, y, width,
# height) in screen pixels of the 640 x 480 screen. "Frame" (a red frame of 8
# pixels kept unscaled around a blue centre), "Back" (green) and "Front"
# (yellow) share the centre (0.25, 0.75) of the viewport; "Hidden" (magenta)
# is on a layer the camera leaves out.
GUI_SCREEN = (640, 480)
GUI_CENTRE = (0.25, 0.75)
FRAME = (-64, -32, 128, 64)
BACK = (-24, -24, 48, 48)
FRONT = (-16, -16, 32, 32)
HIDDEN_CENTRE = (0.15, 0.15)
HIDDEN = (-16, -16, 32, 32)
GUI_TOLERANCE = 10
MAGENTA = (255, 0, 255)


def gui_box(centre, inset):
    """The screen box of a GUI texture of scale 0: the viewport point plus the pixel inset."""
    return (centre[0] * GUI_SCREEN[0] + inset[0], centre[1] * GUI_SCREEN[1] + inset[1], inset[2], inset[3])


def gui_layer_points():
    """(name, (x, y) in screen pixels, colour) the GUI layer shows."""
    frame, back, front = gui_box(GUI_CENTRE, FRAME), gui_box(GUI_CENTRE, BACK), gui_box(GUI_CENTRE, FRONT)
    x, y, width, height = frame
    points = [("Frame's corner %d" % i, point, (255, 0, 0)) for i, point in enumerate(
        [(x + 4, y + 4), (x + width - 4, y + 4), (x + 4, y + height - 4), (x + width - 4, y + height - 4)])]
    middle = y + height / 2
    inner_left, back_left = x + 8, back[0]
    points.append(("Frame's centre left of Back", ((inner_left + back_left) / 2, middle), (0, 0, 255)))
    inner_right, back_right = x + width - 8, back[0] + back[2]
    points.append(("Frame's centre right of Back", ((inner_right + back_right) / 2, middle), (0, 0, 255)))
    points.append(("Back left of Front", ((back[0] + front[0]) / 2, middle), (0, 255, 0)))
    points.append(("Back above Front", (front[0] + front[2] / 2, (back[1] + back[3] + front[1] + front[3]) / 2),
                   (0, 255, 0)))
    points.append(("Front", (front[0] + front[2] / 2, front[1] + front[3] / 2), (255, 255, 0)))
    return points


def check_gui_layer(path):
    """The GUI textures in the picture, positions scaled to its size."""
    if not path or not os.path.isfile(path):
        return []  # check_colours reports the missing picture
    width, height, _, _ = sample_run.read_picture(path)
    fx, fy = width / GUI_SCREEN[0], height / GUI_SCREEN[1]

    def at(point):
        return int(point[0] * fx), int(point[1] * fy)

    shown = gui_layer_points()
    hx, hy, hw, hh = gui_box(HIDDEN_CENTRE, HIDDEN)
    hidden = [(hx + hw * a, hy + hh * b) for a, b in ((0.5, 0.5), (0.1, 0.1), (0.9, 0.1), (0.1, 0.9), (0.9, 0.9))]
    _, values = sample_run.pixels(path, [at(point) for _, point, _ in shown] + [at(point) for point in hidden])
    problems = []
    for (name, point, colour), value in zip(shown, values):
        if not sample_run.near(colour, value, GUI_TOLERANCE):
            problems.append("the GUI layer's %s at %s is %s, not %s" % (name, at(point), value, colour))
    for point, value in zip(hidden, values[len(shown):]):
        if sample_run.near(MAGENTA, value, 40):
            problems.append("the hidden GUI texture shows at %s (%s): its layer is drawn" % (at(point), value))
    return problems
