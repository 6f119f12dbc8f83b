"""Checks of "Canvas": the overlay canvas sized to the screen, its image and
text elements where their anchors put them, the will-render event once a
frame and once per capture tile, and OnGUI called for the overlays a capture
draws (a batch-mode frame draws none); and its picture.

The text element shows nothing until a text is laid out for it: the picture
is checked for the clear colour inside its rectangle. The script calls of
the canvas (CanvasScripting.cs) are checked by the check_scripting_*
functions: snapped points and rectangles, screen-point tests, sorting,
vertex streams, depths, and the two images they draw."""

import re

import sample_run

CLEAR = (26, 31, 41)  # (0.1, 0.12, 0.16)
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
    return problems


def check_picture(path):
    expectations = [
        ("top left corner", (0, 959), CLEAR),
        ("bottom right corner", (1279, 0), CLEAR),
    ]
    for name, rect in (("text", TEXT),):
        for fx, fy in ((0.5, 0.5), (0.1, 0.1), (0.9, 0.9)):
            expectations.append(("the %s at %.1f, %.1f of it" % (name, fx, fy), picture_point(rect, fx, fy), CLEAR))
    return sample_run.check_colours(path, expectations) + check_scripting_picture(path)


# The second image, under a canvas group at half alpha: the anchors
# (0.55, 0.42)-(0.9, 0.53) on 640 x 480.
FADED_IMAGE = (352, 201.6, 224, 52.8)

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


def check_scripting_picture(path):
    """The first image opaque green, the second blue at about half
    intensity over the clear colour, at three points of each."""
    if not path:
        return []
    problems = []
    for name, rect, accept in (
            ("the green image", IMAGE, lambda r, g, b: g > 200 and r < 60 and b < 60),
            ("the faded blue image", FADED_IMAGE, lambda r, g, b: 100 <= b <= 156 and r < 40 and g < 40)):
        for fx, fy in ((0.5, 0.5), (0.1, 0.2), (0.9, 0.8)):
            point = picture_point(rect, fx, fy)
            try:
                _, values = sample_run.pixels(path, [point])
            except (ValueError, IndexError, OSError) as error:
                return ["%s is not a readable PNG: %s" % (path, error)]
            if not accept(*values[0]):
                problems.append("%s at %.1f, %.1f of it %s is %s" % (name, fx, fy, point, values[0]))
    return problems
