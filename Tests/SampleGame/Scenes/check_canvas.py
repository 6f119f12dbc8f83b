"""Checks of "Canvas": the overlay canvas sized to the screen, its image and
text elements where their anchors put them, the will-render event once a
frame and once per capture tile, and OnGUI called for the overlays a capture
draws (a batch-mode frame draws none); and its picture.

What the elements show waits for the script calls that give a canvas
renderer its geometry and lay a text out: until then the canvas draws
nothing over the camera's clear colour, and the picture is checked for that
inside the elements' rectangles too."""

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
    return problems


def check_picture(path):
    expectations = [
        ("top left corner", (0, 959), CLEAR),
        ("bottom right corner", (1279, 0), CLEAR),
    ]
    for name, rect in (("image", IMAGE), ("text", TEXT)):
        for fx, fy in ((0.5, 0.5), (0.1, 0.1), (0.9, 0.9)):
            expectations.append(("the %s at %.1f, %.1f of it" % (name, fx, fy), picture_point(rect, fx, fy), CLEAR))
    return sample_run.check_colours(path, expectations)
