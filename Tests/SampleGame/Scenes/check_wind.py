"""Checks of "Wind" (Scenes/WindScene.cpp, Scripts/Wind/TreeWindProbe.cs).

The probe reads, at 30 frames a second for 9 s, the wind properties the
cube "Sapling"'s Tree component fills from the SpeedTree wind manager
(_WindEnabled, _ST_WindVector, the sway in the x of _ST_WindGlobal). At 3 s
it turns the directional zone "Gale" from +z to +x, at 5 s it switches the
spherical zone "Puff" on, at 7 s off, and then logs one line of what it read:
the frames, and for each stretch (calm, gale, puff, after) the direction and
the strength the wind settles at and how long after the stretch's start.
The global wind eases from (1, 0, 0) to the gale's +z in 0.75 s (passing
(0.7071, 0, 0.7071)) and its strength rises to 0.8 in 1.8 s; the turn of the
gale takes it to +x in 0.75 s; the puff's local wind turns it to (0.9363, 0,
0.3511) in 0.516 s and strengthens it to 0.8544 in 1.054 s, and back in the
same times; the sway (the first oscillation time, curve 0 at 2) grows by 2/30
a frame throughout.
"""

import math
import os
import re

import sample_run

# Scripts/Wind/TreeCallsProbe.cs: the sapling's tree has no tree data in the
# player, even after a script sets some, and its wind asset is there to load.
TREE_CALLS_LINE = "Wind: tree calls data none True True speed tree wind True"
NUMBER = r"(-?[0-9.]+)"
VECTOR = r"\(%s %s %s\)" % (NUMBER, NUMBER, NUMBER)


def stretch(name):
    return r"%s %s after %s s, strength %s after %s s" % (name, VECTOR, NUMBER, NUMBER, NUMBER)


SUMMARY = re.compile(r"^Wind: (\d+) frames from t %s to %s \(steps %s to %s s\), wind on from frame (\d+); "
                     r"%s via %s rising (True|False); %s; %s; %s; sway steps %s to %s$"
                     % (NUMBER, NUMBER, NUMBER, NUMBER, stretch("calm"), VECTOR, stretch("gale"), stretch("puff"),
                        stretch("after"), NUMBER, NUMBER))
FRAME = 1.0 / 30.0
DURATION_TOLERANCE = 2 * FRAME
VALUE_TOLERANCE = 1e-3
END = 9.0
# Each stretch: where the wind settles, after how long, its strength, after how long.
STRETCHES = [
    ("calm", (0.0, 0.0, 1.0), 0.75, 0.8, 1.8),
    ("gale", (1.0, 0.0, 0.0), 0.75, 0.8, 0.0),
    ("puff", (0.9363, 0.0, 0.3511), 0.516, 0.8544, 1.054),
    ("after", (1.0, 0.0, 0.0), 0.516, 0.8, 1.054),
]


def close(a, b, tolerance=VALUE_TOLERANCE):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def check_wind_log(lines):
    summaries = [SUMMARY.match(line) for line in lines]
    summaries = [match for match in summaries if match]
    if len(summaries) != 1:
        return ["%d wind summary lines, not 1" % len(summaries)]
    values = summaries[0].groups()
    frames, first, last, shortest, longest, on = (int(values[0]), float(values[1]), float(values[2]),
                                                  float(values[3]), float(values[4]), int(values[5]))
    problems = []
    if first != 0.0:
        problems.append("the first frame's time is %s, not 0" % first)
    if abs(shortest - FRAME) > 1e-3 or abs(longest - FRAME) > 1e-3:
        problems.append("frames of %.4f to %.4f s, not 1/30 s" % (shortest, longest))
    if last < END - 0.001 or last > END + FRAME:
        problems.append("the scene ends at t %.3f, not %.1f" % (last, END))
    if frames < round(END / FRAME):
        problems.append("%d frames in %.1f s" % (frames, END))
    if on > 2:
        problems.append("the cube's wind is on only from frame %d" % on)
    # Each stretch: direction (3 values), after, strength, after.
    halfway, rising = [float(v) for v in values[12:15]], values[15]
    stretches = [[float(v) for v in values[6:12]]] + [[float(v) for v in values[16 + 6 * i:22 + 6 * i]] for i in range(3)]
    for (name, direction, after, strength, strength_after), found in zip(STRETCHES, stretches):
        if not close(found[:3], direction):
            problems.append("%s: the wind settles at %s, not %s" % (name, tuple(found[:3]), direction))
        if abs(found[3] - after) > DURATION_TOLERANCE:
            problems.append("%s: the direction settles after %.3f s, not %.3f s" % (name, found[3], after))
        if not close([found[4]], [strength]):
            problems.append("%s: the strength settles at %s, not %s" % (name, found[4], strength))
        if abs(found[5] - strength_after) > DURATION_TOLERANCE:
            problems.append("%s: the strength settles after %.3f s, not %.3f s" % (name, found[5], strength_after))
    if not close(halfway, [0.7071, 0.0, 0.7071], 0.02):
        problems.append("the first turn passes %s, not (0.7071, 0, 0.7071)" % (tuple(halfway),))
    if rising != "True":
        problems.append("the strength does not rise monotonically")
    sway = [float(v) for v in values[34:36]]
    if any(abs(step - 2.0 / 30.0) > 1e-4 for step in sway):
        problems.append("the sway grows by %s to %s a frame, not 2/30" % tuple(values[34:36]))
    return problems


# The billboards (Scenes/WindBillboards.cpp, Scripts/Wind/BillboardProbe.cs),
# seen by the camera at (0, 1.5, -10) looking along +z (60 degrees of view,
# 1280 x 960): "Board" is 1 wide and 2 tall on its origin; "Single" at
# (-3, 0, 0), "Wide" at the origin scaled (2, 3, 5) and turned about z (which
# a billboard ignores), the 12 of "Grove" at (2.5 + 0.4 i, 0, 4). The probe
# logs the asset at frame 10, the picture "billboards" is taken at frame 20,
# the asset widened to 1.5 at frame 30, the picture "wider" at frame 40 (the
# scene's own picture at its end shows the same).

BOARD_LINE = "Wind: billboard width 1 height 2 images 1 vertices 4 indices 6"
BOARD_COLOUR = (0, 200, 255)
COLOUR_TOLERANCE = 30
EDGE_TOLERANCE = 2
WIDTH, HEIGHT = 1280, 960
CAMERA = (0.0, 1.5, -10.0)
FOCAL = (HEIGHT / 2) / math.tan(math.radians(30.0))
BOARD_HEIGHT = 2.0
# name: (position, width scale, height scale)
BOARDS = {"Single": ((-3.0, 0.0, 0.0), 1.0, 1.0), "Wide": ((0.0, 0.0, 0.0), 2.0, 3.0)}
GROVE = [(2.5 + 0.4 * i, 0.0, 4.0) for i in range(12)]
# The unit cube "Sapling" at (0, 0.5, 0) stands in front of "Wide": its
# projected box (front face and top) is left out of Wide's cover.
CUBE = ((-0.5, 0.0, -0.5), (0.5, 1.0, 0.5))


def project(point):
    """Picture x and y (from the bottom row) of a world point."""
    x, y, z = (p - c for p, c in zip(point, CAMERA))
    return WIDTH / 2 + FOCAL * x / z, HEIGHT / 2 + FOCAL * y / z


def board_rectangle(position, width_scale, height_scale, board_width):
    """(left, bottom, right, top) in pixels of a billboard facing the camera."""
    x, y, z = position
    half = board_width * width_scale / 2
    left, bottom = project((x - half, y, z))
    right, top = project((x + half, y + BOARD_HEIGHT * height_scale, z))
    return left, bottom, right, top


def cube_box():
    corners = [project((x, y, z)) for x in (CUBE[0][0], CUBE[1][0]) for y in (CUBE[0][1], CUBE[1][1])
               for z in (CUBE[0][2], CUBE[1][2])]
    return (min(c[0] for c in corners), min(c[1] for c in corners), max(c[0] for c in corners),
            max(c[1] for c in corners))


def is_board(picture, x, y):
    width, height, channels, rows = picture
    if not (0 <= x < width and 0 <= y < height):
        return False
    row = rows[height - 1 - y]
    return all(abs(a - b) <= COLOUR_TOLERANCE for a, b in zip(row[x * channels:x * channels + 3], BOARD_COLOUR))


def run_extent(picture, x, y, dx, dy, limit=2000):
    """How far from (x, y) the board colour runs in the direction (dx, dy), in pixels."""
    steps = 0
    while steps < limit and is_board(picture, x + (steps + 1) * dx, y + (steps + 1) * dy):
        steps += 1
    return steps


def measured_box(picture, rectangle, label, problems, unchecked=()):
    """The board-coloured run through the middle of rectangle, across and up:
    (left, bottom, right, top); checks that the runs' ends lie at its edges
    (but the unchecked ones)."""
    left, bottom, right, top = rectangle
    cx, cy = int(round((left + right) / 2)), int(round((bottom + top) / 2))
    if not is_board(picture, cx, cy):
        problems.append("%s: its middle (%d, %d) is not in the billboard colour" % (label, cx, cy))
        return None
    found = (cx - run_extent(picture, cx, cy, -1, 0), cy - run_extent(picture, cx, cy, 0, -1),
             cx + run_extent(picture, cx, cy, 1, 0), cy + run_extent(picture, cx, cy, 0, 1))
    for name, got, want in zip(("left", "bottom", "right", "top"), found, rectangle):
        if name not in unchecked and abs(got - want) > EDGE_TOLERANCE:
            problems.append("%s: its %s edge lies at %d, not %.1f" % (label, name, got, want))
    return found


def expect_covered(picture, rectangle, label, problems, hidden=None):
    """Every eighth pixel inside rectangle, 2 pixels in from its edges, is in the board colour."""
    left, bottom, right, top = rectangle
    missing = 0
    for y in range(int(math.ceil(bottom + EDGE_TOLERANCE)), int(top - EDGE_TOLERANCE) + 1, 8):
        for x in range(int(math.ceil(left + EDGE_TOLERANCE)), int(right - EDGE_TOLERANCE) + 1, 8):
            if hidden and hidden[0] - 2 <= x <= hidden[2] + 2 and hidden[1] - 2 <= y <= hidden[3] + 2:
                continue
            missing += 0 if is_board(picture, x, y) else 1
    if missing:
        problems.append("%s: %d sampled pixels of its rectangle are not in the billboard colour" % (label, missing))


def check_billboards(path, label, board_width):
    if not path or not os.path.isfile(path):
        return ["%s: no picture at %s" % (label, path)], {}
    picture = sample_run.read_picture(path)
    if picture[:2] != (WIDTH, HEIGHT):
        return ["%s: picture size %dx%d" % ((label,) + tuple(picture[:2]))], {}
    problems = []
    boxes = {}
    for name, (position, width_scale, height_scale) in BOARDS.items():
        rectangle = board_rectangle(position, width_scale, height_scale, board_width)
        hidden = cube_box() if name == "Wide" else None
        expect_covered(picture, rectangle, "%s %s" % (label, name), problems, hidden)
        # Wide's middle row runs through the cube: measure it above the cube,
        # whose top hides its foot.
        probe = rectangle if hidden is None else (rectangle[0], hidden[3] + 4, rectangle[2], rectangle[3])
        found = measured_box(picture, probe, "%s %s" % (label, name), problems, () if hidden is None else ("bottom",))
        if found is not None:
            boxes[name] = found
    if "Single" in boxes and "Wide" in boxes:
        single, wide = boxes["Single"], boxes["Wide"]
        single_w, single_h = single[2] - single[0] + 1, single[3] - single[1] + 1
        if abs(single_w * 2 - single_h * board_width) > 2 * EDGE_TOLERANCE:
            problems.append("%s Single: %d x %d pixels, not %s:2" % (label, single_w, single_h, board_width))
        wide_w = wide[2] - wide[0] + 1
        if abs(wide_w - 2 * single_w) > 2 * EDGE_TOLERANCE:
            problems.append("%s Wide: %d pixels wide, not twice Single's %d" % (label, wide_w, single_w))
        # Three times as tall: from its foot (below the cube, at the picture's
        # column just beside the cube) to its top.
        top = wide[3]
        foot = project((0.0, 0.0, 0.0))[1]
        if abs((top - foot) - 3 * (single[3] - single[1])) > 2 * EDGE_TOLERANCE:
            problems.append("%s Wide: %.1f pixels tall, not three times Single's %d" % (label, top - foot, single[3] - single[1]))
        # Vertical edges: the left and right ends of rows near its top and near its foot agree.
        for row_y in (int(top - 6), int(foot + 6)):
            x0 = int(round((wide[0] + wide[2]) / 2))
            # Near the foot the cube covers the middle: start from a column inside the board beside it.
            if row_y < cube_box()[3] + 2:
                x0 = int(round(wide[0] + 6))
            if not is_board(picture, x0, row_y):
                problems.append("%s Wide: row %d is not in the billboard colour at %d" % (label, row_y, x0))
                continue
            left = x0 - run_extent(picture, x0, row_y, -1, 0)
            if abs(left - wide[0]) > EDGE_TOLERANCE:
                problems.append("%s Wide: its left edge at row %d lies at %d, not %d (not vertical)" % (label, row_y, left, wide[0]))
            if row_y > cube_box()[3] + 2:
                right = x0 + run_extent(picture, x0, row_y, 1, 0)
                if abs(right - wide[2]) > EDGE_TOLERANCE:
                    problems.append("%s Wide: its right edge at row %d lies at %d, not %d (not vertical)" % (label, row_y, right, wide[2]))
    for i, position in enumerate(GROVE):
        left, bottom, right, top = board_rectangle(position, 1.0, 1.0, board_width)
        cx, cy = int(round((left + right) / 2)), int(round((bottom + top) / 2))
        if not is_board(picture, cx, cy):
            problems.append("%s Grove %d: its middle (%d, %d) is not in the billboard colour" % (label, i, cx, cy))
    return problems, boxes


def check_billboard_pictures(path):
    first = check_billboards(sample_run.extra_picture(path, "billboards"), "billboards", 1.0)
    second = check_billboards(sample_run.extra_picture(path, "wider"), "wider", 1.5)
    last = check_billboards(path, "last", 1.5)
    problems = first[0] + second[0] + last[0]
    if "Single" in first[1] and "Single" in second[1]:
        before, after = first[1]["Single"], second[1]["Single"]
        before_w, after_w = before[2] - before[0] + 1, after[2] - after[0] + 1
        if abs(after_w - 1.5 * before_w) > 2 * EDGE_TOLERANCE:
            problems.append("Single is %d pixels wide after widening, not 1.5 times %d" % (after_w, before_w))
        if abs((after[3] - after[1]) - (before[3] - before[1])) > EDGE_TOLERANCE:
            problems.append("Single's height changed with its width")
    return problems


def check_log(lines):
    problems = check_wind_log(lines)
    if BOARD_LINE not in lines:
        problems.append("no line %r" % BOARD_LINE)
    return problems + sample_run.expect_lines(lines, [TREE_CALLS_LINE])


def check_picture(path):
    if not path:
        return ["no picture"]
    return check_billboard_pictures(path)
