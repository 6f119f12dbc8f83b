"""Checks of the "Canvas" scene's immediate-mode GUI script calls
(CanvasIMGUICalls.cs): an event's key code, permanent control IDs, the cursor
flash speed, the missing built-in skin, a new style's defaults and the button
that no click reaches in batch mode; and in the picture, the label's white
glyphs and the button's orange background inside their rectangles only."""

import sample_run

LINES = [
    "Canvas: gui keycode 9029",  # 0x12345 kept to its low 16 bits
    "Canvas: gui permanent ids consecutive True",
    "Canvas: gui flash speed 2",
    "Canvas: gui default skin null True",
    "Canvas: gui copy buffer Orvel clipboard",  # through the system clipboard
    # Rich text and stretch width on, stretch height and word wrap off.
    "Canvas: gui style defaults True True False False",
    "Canvas: gui button False",
]

# GUI rectangles (x, y, width, height) on the 640 x 480 screen, y counted
# from the top as the GUI counts it.
LABEL = (20, 20, 200, 40)
BUTTON = (20, 170, 120, 40)
# The region searched for stray pixels: the screen's upper left, clear of the
# canvas image and text (the camera's GUI layer there shows neither colour).
REGION = (0, 0, 340, 240)
MARGIN = 3
FACTOR = 2


def check_imgui_log(lines):
    return sample_run.expect_lines(lines, LINES)


def is_orange(r, g, b):
    return r > 200 and 90 < g < 180 and b < 60


def is_white(r, g, b):
    # Glyph edges blend with the clear colour: the strokes' middles count.
    return min(r, g, b) > 160


def inside(rect, x, y, margin=0):
    """Whether the screen point lies in the rectangle grown by margin."""
    rx, ry, width, height = rect
    return rx - margin <= x < rx + width + margin and ry - margin <= y < ry + height + margin


def check_imgui_picture(path):
    """Orange over most of the button, white glyphs in the label, neither
    colour elsewhere in the region (beyond a margin around each rectangle)."""
    if not path:
        return []
    try:
        width, height, channels, rows = sample_run.read_picture(path)
    except (ValueError, IndexError, OSError) as error:
        return ["%s is not a readable PNG: %s" % (path, error)]
    fx, fy = width / 640.0, height / 480.0
    x0, y0, rw, rh = REGION
    button_pixels = button_orange = label_white = 0
    stray = []
    for py in range(int(y0 * fy), int((y0 + rh) * fy)):
        row = rows[py]  # the picture's rows run from the top, as GUI y does
        sy = py / fy
        for px in range(int(x0 * fx), int((x0 + rw) * fx)):
            sx = px / fx
            r, g, b = row[px * channels:px * channels + 3]
            orange, white = is_orange(r, g, b), is_white(r, g, b)
            if inside(BUTTON, sx, sy, -1):
                button_pixels += 1
                button_orange += orange
            if inside(LABEL, sx, sy):
                label_white += white
            if orange and not inside(BUTTON, sx, sy, MARGIN):
                stray.append(("orange", px, height - 1 - py))
            if white and not inside(LABEL, sx, sy, MARGIN):
                stray.append(("white", px, height - 1 - py))
    problems = []
    if button_pixels == 0 or button_orange < 0.7 * button_pixels:
        problems.append("the button's rectangle is orange at %d of %d pixels" % (button_orange, button_pixels))
    if label_white < 40:
        problems.append("the label's rectangle has %d white glyph pixels" % label_white)
    if stray:
        problems.append("%d pixels of the GUI's colours outside their rectangles, first %s" % (len(stray), stray[:3]))
    return problems
