"""Checks of the "Canvas" scene's immediate-mode GUI script calls
(CanvasIMGUICalls.cs): an event's key code, permanent control IDs, the cursor
flash speed, the built-in default skin and its styles, a new style's defaults
and the button that no click reaches in batch mode; and in the picture, the
label's white glyphs and the button's orange background inside their
rectangles only. In the default skin (Scenes/CanvasGameSkin.cpp): a button
given no style shows the skin's button texture, and the laid-out box holds
its label and two buttons one below the other, each where the layout line
says, in the skin's colours."""

import re

import sample_run

LINES = [
    "Canvas: gui keycode 9029",  # 0x12345 kept to its low 16 bits
    "Canvas: gui permanent ids consecutive True",
    "Canvas: gui flash speed 2",
    "Canvas: gui default skin null False",
    "Canvas: gui default skin GameSkin, styles button box label, button padding 6 6 3 3",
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


# In the default skin: the button given no style, and the area the layout
# places its box in (CanvasIMGUICalls.SkinButtonRect, .LayoutArea).
SKIN_BUTTON = (20, 436, 120, 36)
LAYOUT_AREA = (340, 296, 160, 128)
# The fills of the skin's textures: "GameSkin/button.png" and "GameSkin/box.png".
SKIN_BUTTON_FILL = (64, 84, 128)
SKIN_BOX_FILL = (38, 40, 48)
# The textures' frames are 2 texels wide, drawn unscaled at the corners.
FRAME = 2
LAYOUT = re.compile(r"^Canvas: gui layout box (\d+) (\d+) (\d+) (\d+), label (\d+) (\d+) (\d+) (\d+), "
                    r"one (\d+) (\d+) (\d+) (\d+), two (\d+) (\d+) (\d+) (\d+)$")


def layout_rects(lines):
    """The box's, the label's and the two buttons' rectangles from the log, or None."""
    for line in sample_run.scene_lines(lines, "Canvas"):
        match = LAYOUT.match(line)
        if match:
            values = [int(v) for v in match.groups()]
            return [tuple(values[i:i + 4]) for i in range(0, 16, 4)]
    return None


def contains(outer, inner):
    ox, oy, ow, oh = outer
    ix, iy, iw, ih = inner
    return ox <= ix and oy <= iy and ix + iw <= ox + ow and iy + ih <= oy + oh


def check_layout(rects):
    """The entries inside the box, the box inside the area, each below the last."""
    if rects is None:
        return ["no layout line"]
    box, label, one, two = rects
    problems = []
    if not contains(LAYOUT_AREA, box):
        problems.append("the box %s is not inside the area %s" % (box, LAYOUT_AREA))
    for name, rect in (("label", label), ("one", one), ("two", two)):
        if rect[2] <= 0 or rect[3] <= 0 or not contains(box, rect):
            problems.append("the %s %s is not inside the box %s" % (name, rect, box))
    for upper, lower in ((label, one), (one, two)):
        if upper[1] + upper[3] >= lower[1]:
            problems.append("%s does not come below %s with a margin between" % (lower, upper))
    if one[0] != two[0] or one[2] != two[2]:
        problems.append("the buttons %s and %s do not share their column" % (one, two))
    return problems


def check_imgui_log(lines):
    return sample_run.expect_lines(lines, LINES) + check_layout(layout_rects(lines))


def is_orange(r, g, b):
    return r > 200 and 90 < g < 180 and b < 60


def is_white(r, g, b):
    # Glyph edges blend with the clear colour: the strokes' middles count.
    return min(r, g, b) > 160


def inside(rect, x, y, margin=0):
    """Whether the screen point lies in the rectangle grown by margin."""
    rx, ry, width, height = rect
    return rx - margin <= x < rx + width + margin and ry - margin <= y < ry + height + margin


def near(pixel, expected, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, expected))


def fill_share(rows, channels, rect, colour, fx, fy):
    """The share of the rectangle's pixels inside its frame that have the colour."""
    x, y, width, height = rect
    total = hits = 0
    for py in range(int((y + FRAME) * fy), int((y + height - FRAME) * fy)):
        row = rows[py]
        for px in range(int((x + FRAME) * fx), int((x + width - FRAME) * fx)):
            total += 1
            hits += near(row[px * channels:px * channels + 3], colour)
    return float(hits) / total if total else 0.0


def runs(flags):
    """The (start, length) of every run of true values."""
    found, start = [], None
    for i, flag in enumerate(flags + [False]):
        if flag and start is None:
            start = i
        elif not flag and start is not None:
            found.append((start, i - start))
            start = None
    return found


def check_skin_picture(rows, channels, fx, fy):
    """The skin's button fill over most of the unstyled button; in the layout
    area, down a column through the laid-out buttons: two runs of the button
    fill on the box's fill, and the box's fill in its left padding beside
    them; light glyph pixels of the label above the first button."""
    problems = []
    share = fill_share(rows, channels, SKIN_BUTTON, SKIN_BUTTON_FILL, fx, fy)
    if share < 0.6:
        problems.append("the unstyled button %s shows the skin's button at %.0f%% of its pixels" %
                        (SKIN_BUTTON, 100 * share))
    ax, ay, aw, ah = LAYOUT_AREA

    def pixel(sx, py):
        px = int(sx * fx)
        return rows[py][px * channels:px * channels + 3]

    column = range(int(ay * fy), int((ay + ah) * fy))
    # Through the buttons' left part, clear of their centred text.
    buttons = runs([near(pixel(ax + 16, py), SKIN_BUTTON_FILL) for py in column])
    tall = [run for run in buttons if run[1] >= 12 * fy]
    if len(tall) != 2:
        return problems + ["%d runs of the button fill down the layout area, not 2: %s" % (len(tall), buttons)]
    (first, first_height), (second, _) = tall
    gap = pixel(ax + 16, int(ay * fy) + (first + first_height + second) // 2)
    if not near(gap, SKIN_BOX_FILL):
        problems.append("between the laid-out buttons %s, not the box's fill" % (tuple(gap),))
    beside = pixel(ax + 8, int(ay * fy) + first + first_height // 2)
    if not near(beside, SKIN_BOX_FILL):
        problems.append("beside the first button %s, not the box's fill" % (tuple(beside),))
    glyphs = 0
    for py in range(int((ay + 6) * fy), int(ay * fy) + first):
        for sx in range(ax + 8, ax + aw - 8):
            glyphs += min(pixel(sx, py)) > 100  # light grey text on the box's dark fill
    if glyphs < 20:
        problems.append("the label above the buttons has %d light glyph pixels" % glyphs)
    return problems


def check_imgui_picture(path):
    """Orange over most of the button, white glyphs in the label, neither
    colour elsewhere in the region (beyond a margin around each rectangle);
    the default skin's controls."""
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
    return problems + check_skin_picture(rows, channels, fx, fy)
