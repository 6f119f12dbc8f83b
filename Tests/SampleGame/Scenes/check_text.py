"""Checks of "Text": the probe (Scripts/Text/TextProbe.cs) lists the
installed fonts, makes a dynamic font of "DejaVu Sans", asks it for the
glyphs of "Orvel" at size 32, lays "Hello" out through a text generator
(plainly, with best fit in a 120 x 40 box and without a font) and reads the
GUI text's colour back. The picture shows the GUI text "ORVEL" in opaque red
centred on the screen (Scenes/TextScene.cpp): its glyphs fill part of the
centre box (a quarter of the picture's width, an eighth of its height), and
the picture's top-left corner (a quarter of its width and height, where text
placed from the wrong corner or mirrored would land) holds none."""

import re

import png_pixels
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
# Glyph pixels: strongly red.
MIN_RED_PIXELS = 50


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


def is_red(pixel):
    r, g, b = pixel
    return r > 150 and g < 80 and b < 80


def check_picture(path):
    width, height, channels, rows = png_pixels.read_png(path)
    box_w, box_h = width / 4.0, height / 8.0
    x0, x1 = (width - box_w) / 2.0, (width + box_w) / 2.0
    y0, y1 = (height - box_h) / 2.0, (height + box_h) / 2.0
    centre = 0
    top_left = 0
    for row_index, row in enumerate(rows):
        for x in range(width):
            if not is_red(tuple(row[x * channels:x * channels + 3])):
                continue
            if x0 <= x < x1 and y0 <= row_index < y1:
                centre += 1
            if x < width / 4 and row_index < height / 4:
                top_left += 1
    problems = []
    if centre < MIN_RED_PIXELS:
        problems.append("%d red glyph pixels in the centre box, fewer than %d" % (centre, MIN_RED_PIXELS))
    if top_left:
        problems.append("%d red pixels in the picture's top-left corner" % top_left)
    return problems
