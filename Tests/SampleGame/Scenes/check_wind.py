"""Checks of "Wind" (Scenes/WindScene.cpp, Scripts/Wind/TreeWindProbe.cs).

The probe reads, at 30 frames a second for 9 s, the wind properties the
sapling "Sapling"'s Tree component fills from the SpeedTree wind manager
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

import pictures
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
#
# Each board shows a far tree cut out of its image: a round blue-green crown
# over a brown trunk, the meadow, the sky and the trees behind showing around
# them. In the board's (u, v) (v up from its foot) the trunk is
# |u - 0.5| <= 0.07 up to v 0.3; the crown lies round (0.5, 0.62) with half
# axes 0.49 and 0.38, its rim swelling by 1 + 0.05 cos(8 a), so that it
# reaches past the board's sides about its widest row and past its top about
# its middle column: there the board's own edges bound it.

BOARD_LINE = "Wind: billboard width 1 height 2 images 1 vertices 4 indices 6"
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
# The silhouette in the board's (u, v).
TRUNK_HALF_WIDTH, TRUNK_TOP = 0.07, 0.3
CROWN_CENTRE, CROWN_AXES = (0.5, 0.62), (0.49, 0.38)
WIDEST = CROWN_CENTRE[1]
# Rows within 0.035 of the widest and columns within 0.05 of the middle lie
# where the board's edges cut the crown.
SIDE_ROWS, TOP_COLUMNS = 0.035, 0.05
# The trunks of the grove are told apart a little above their foot, below the crowns.
GROVE_TRUNK_ROW = 0.12


def crown_reach(u, v):
    """Below 1 inside the crown, 1 on its rim."""
    x = (u - CROWN_CENTRE[0]) / CROWN_AXES[0]
    y = (v - CROWN_CENTRE[1]) / CROWN_AXES[1]
    return math.hypot(x, y) / (1.0 + 0.05 * math.cos(8.0 * math.atan2(y, x)))


def crown_colour(rgb):
    return pictures.hue_near(rgb, 155, spread=25, saturation=0.4, value=0.1)


def trunk_colour(rgb):
    return pictures.hue_near(rgb, 27, spread=15, saturation=0.4, value=0.1)


def tree_colour(rgb):
    return crown_colour(rgb) or trunk_colour(rgb)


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


def at(rectangle, u, v):
    """The pixel of the board's (u, v)."""
    left, bottom, right, top = rectangle
    return int(round(left + u * (right - left))), int(round(bottom + v * (top - bottom)))


def cube_box():
    corners = [project((x, y, z)) for x in (CUBE[0][0], CUBE[1][0]) for y in (CUBE[0][1], CUBE[1][1])
               for z in (CUBE[0][2], CUBE[1][2])]
    return (min(c[0] for c in corners), min(c[1] for c in corners), max(c[0] for c in corners),
            max(c[1] for c in corners))


def colour_at(picture, x, y):
    width, height, channels, rows = picture
    if not (0 <= x < width and 0 <= y < height):
        return None
    row = rows[height - 1 - y]
    return tuple(row[x * channels:x * channels + 3])


def is_tree(picture, x, y):
    rgb = colour_at(picture, x, y)
    return rgb is not None and tree_colour(rgb)


def run_extent(picture, x, y, dx, dy, kind=tree_colour, limit=2000):
    """How far from (x, y) the colours of kind run in the direction (dx, dy), in pixels."""
    steps = 0
    while steps < limit and kind(colour_at(picture, x + (steps + 1) * dx, y + (steps + 1) * dy) or (0, 0, 0)):
        steps += 1
    return steps


def measured_box(picture, rectangle, label, problems, unchecked=()):
    """The crown's run across its widest row and up its middle column, and the
    trunk's down to its foot: (left, bottom, right, top); checks that the
    runs' ends lie at the board's edges (but the unchecked ones)."""
    cx, cy = at(rectangle, 0.5, WIDEST)
    tx, ty = at(rectangle, 0.5, TRUNK_TOP / 2)
    if not crown_colour(colour_at(picture, cx, cy) or (0, 0, 0)):
        problems.append("%s: its crown's middle (%d, %d) is not in the crown's colour" % (label, cx, cy))
        return None
    bottom = None
    if "bottom" not in unchecked:
        if not trunk_colour(colour_at(picture, tx, ty) or (0, 0, 0)):
            problems.append("%s: its trunk's middle (%d, %d) is not in the trunk's colour" % (label, tx, ty))
            return None
        bottom = ty - run_extent(picture, tx, ty, 0, -1, trunk_colour)
    found = (cx - run_extent(picture, cx, cy, -1, 0, crown_colour), bottom,
             cx + run_extent(picture, cx, cy, 1, 0, crown_colour), cy + run_extent(picture, cx, cy, 0, 1, crown_colour))
    for name, got, want in zip(("left", "bottom", "right", "top"), found, rectangle):
        if name not in unchecked and abs(got - want) > EDGE_TOLERANCE:
            problems.append("%s: its %s edge lies at %d, not %.1f" % (label, name, got, want))
    return found


def expect_silhouette(picture, rectangle, label, problems, hidden=None, behind=None):
    """Every eighth pixel of rectangle well inside the crown is in the crown's
    colour, well inside the trunk in the trunk's, and well clear of both (and
    left of behind, where the grove may show) not in the crown's: the board
    is cut out, not drawn whole."""
    left, bottom, right, top = rectangle
    missing = {"crown": 0, "trunk": 0}
    uncut = clear = 0
    for y in range(int(math.ceil(bottom + EDGE_TOLERANCE)), int(top - EDGE_TOLERANCE) + 1, 8):
        for x in range(int(math.ceil(left + EDGE_TOLERANCE)), int(right - EDGE_TOLERANCE) + 1, 8):
            if hidden and hidden[0] - 2 <= x <= hidden[2] + 2 and hidden[1] - 2 <= y <= hidden[3] + 2:
                continue
            u, v = (x - left) / (right - left), (y - bottom) / (top - bottom)
            reach = crown_reach(u, v)
            rgb = colour_at(picture, x, y)
            if reach < 0.85:
                missing["crown"] += 0 if crown_colour(rgb) else 1
            elif reach > 1.15 and abs(u - 0.5) < TRUNK_HALF_WIDTH * 0.6 and v < TRUNK_TOP - 0.03:
                missing["trunk"] += 0 if trunk_colour(rgb) else 1
            elif reach > 1.2 and (abs(u - 0.5) > TRUNK_HALF_WIDTH * 1.6 or v > TRUNK_TOP + 0.03) and (
                    behind is None or x < behind - 2):
                clear += 1
                uncut += 1 if crown_colour(rgb) else 0
    for part, count in missing.items():
        if count:
            problems.append("%s: %d sampled pixels of its %s are not in the %s's colour" % (label, count, part, part))
    if clear < 20:
        problems.append("%s: only %d sampled pixels around its tree" % (label, clear))
    if uncut:
        problems.append("%s: %d of %d sampled pixels around its tree show the crown's colour (not cut out)"
                        % (label, uncut, clear))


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
        # The grove stands behind the right of the widened Wide.
        grove = board_rectangle(GROVE[0], 1.0, 1.0, board_width)[0]
        expect_silhouette(picture, rectangle, "%s %s" % (label, name), problems, hidden, grove)
        # The cube hides Wide's foot.
        found = measured_box(picture, rectangle, "%s %s" % (label, name), problems, () if hidden is None else ("bottom",))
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
        # Three times as tall: from its foot (behind the cube) to its top.
        top = wide[3]
        foot = project((0.0, 0.0, 0.0))[1]
        if abs((top - foot) - 3 * (single[3] - single[1])) > 2 * EDGE_TOLERANCE:
            problems.append("%s Wide: %.1f pixels tall, not three times Single's %d" % (label, top - foot, single[3] - single[1]))
        # Upright, whatever its turn: the sides of the rows about its widest
        # lie in one column each, and the top of the columns about its middle in one row.
        rectangle = board_rectangle(BOARDS["Wide"][0], 2.0, 3.0, board_width)
        for dv in (-SIDE_ROWS, SIDE_ROWS):
            x0, row_y = at(rectangle, 0.5, WIDEST + dv)
            if not is_tree(picture, x0, row_y):
                problems.append("%s Wide: row %d is not in the tree's colours at %d" % (label, row_y, x0))
                continue
            left, right = x0 - run_extent(picture, x0, row_y, -1, 0), x0 + run_extent(picture, x0, row_y, 1, 0)
            if abs(left - wide[0]) > EDGE_TOLERANCE or abs(right - wide[2]) > EDGE_TOLERANCE:
                problems.append("%s Wide: row %d runs from %d to %d, not %d to %d (not upright)"
                                % (label, row_y, left, right, wide[0], wide[2]))
        for du in (-TOP_COLUMNS, TOP_COLUMNS):
            column, y0 = at(rectangle, 0.5 + du, WIDEST)
            if not is_tree(picture, column, y0):
                problems.append("%s Wide: column %d is not in the tree's colours at %d" % (label, column, y0))
                continue
            reach = y0 + run_extent(picture, column, y0, 0, 1)
            if abs(reach - wide[3]) > EDGE_TOLERANCE:
                problems.append("%s Wide: column %d reaches %d, not its top %d (not upright)" % (label, column, reach, wide[3]))
    # The grove: each board's crown over its middle, and a row of twelve
    # trunks, the meadow between them and beyond the last.
    for i, position in enumerate(GROVE):
        rectangle = board_rectangle(position, 1.0, 1.0, board_width)
        cx, cy = at(rectangle, 0.5, 0.5)
        if not crown_colour(colour_at(picture, cx, cy) or (0, 0, 0)):
            problems.append("%s Grove %d: its middle (%d, %d) is not in the crown's colour" % (label, i, cx, cy))
        tx, ty = at(rectangle, 0.5, GROVE_TRUNK_ROW)
        if not trunk_colour(colour_at(picture, tx, ty) or (0, 0, 0)):
            problems.append("%s Grove %d: no trunk at (%d, %d)" % (label, i, tx, ty))
        gap = project((position[0] + 0.2, 0.0, position[2]))[0]
        if is_tree(picture, int(round(gap)), ty):
            problems.append("%s Grove %d: no gap after its trunk at (%d, %d)" % (label, i, int(round(gap)), ty))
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


# The trees behind the billboards (WindScene.cpp): where each stands and its
# height; the crown rises from 0.3 to 1 of it.
TREES = {"Oak West": ((-8.0, 0.0, 9.0), 7.0), "Oak East": ((8.5, 0.0, 9.0), 7.5)}


def leaves(rgb):
    return pictures.hue_near(rgb, 100, spread=30, saturation=0.35, value=0.15)


def crown_lean(path, place, height):
    """How far right of the trunk's line (pixels) the leaves of the crown's
    top half lie on the mean, and how many there are."""
    x, y, z = place
    foot = project(place)
    top = project((x, y + height, z))
    reach = project((x + 0.5 * height, y, z))[0] - foot[0]
    box = (foot[0] - reach, foot[1] + 0.65 * (top[1] - foot[1]), foot[0] + reach, top[1] + 0.2 * reach)
    total = hits = 0
    for px, _, rgb in pictures.scan(path, box, step=1):
        if leaves(rgb):
            total += px - foot[0]
            hits += 1
    return (total / hits if hits else 0.0), hits


def check_tree_pictures(path):
    """Each tree shows its crown; in the calm's wind along +z the crown leans
    away from the camera (towards the picture's middle, as the view draws
    what lies further), in the gale's along +x, at the end, to the right of
    where it was, both trees alike."""
    problems = []
    wider = sample_run.extra_picture(path, "wider")
    for name, (place, height) in TREES.items():
        upright, count_wider = crown_lean(wider, place, height) if wider else (0.0, 0)
        leaning, count_last = crown_lean(path, place, height)
        if count_wider < 300 or count_last < 300:
            problems.append("%s: its crown shows %d and %d leaf pixels, not at least 300" % (name, count_wider, count_last))
            continue
        if leaning - upright < 12.0:
            problems.append("%s: its crown leans %.1f pixels right in the gale, not at least 12 more than the calm's %.1f"
                            % (name, leaning, upright))
    return problems


def luminance(path, point, half=2):
    """The mean luminance of the pixels within half of where a world point shows."""
    x, y = project(point)
    r, g, b = pictures.mean(path, (x - half, y - half, x + half, y + half), step=1)
    return 0.3 * r + 0.59 * g + 0.11 * b


# The sun's shadows on the meadow (the sun shines towards +x and +z at 45
# degrees, so a tree's shadow reaches t along (0.5, 0, 0.866) from its foot
# for a part t high): each, a point of the shadow and a lit point of the
# meadow at the same depth, clear of the trunks and billboards.
SHADOWS = [("Oak West's trunk", (-7.5, 0.0, 9.87), (-9.5, 0.0, 9.87)),
           ("the sapling's crown", (0.3, 0.0, 0.52), (-0.3, 0.0, 0.52))]


def check_shadows_and_sapling(path):
    """The trees' shader casts their shadows: the meadow in each shadow is at
    most 0.8 as bright as the lit meadow beside it (the shadow of strength
    0.75 leaves the ambient and a quarter of the sun). The sapling is a tree
    of that shader, swaying with the wind: at least 200 pixels of its crown
    differ between the calm's picture and the gale's, where the meadow below
    it stays the same."""
    problems = []
    for name, shaded, lit in SHADOWS:
        dark, bright = luminance(path, shaded), luminance(path, lit)
        if not dark <= 0.8 * bright:
            problems.append("%s: the meadow in its shadow at %s is %.0f bright, the lit meadow at %s %.0f: no shadow"
                            % (name, shaded, dark, lit, bright))
    wider = sample_run.extra_picture(path, "wider")
    if not wider:
        return problems + ["no picture of the calm for the sapling"]
    foot, top = project((0.0, 0.0, 0.0)), project((0.0, 1.0, 0.0))
    reach = project((0.5, 0.0, 0.0))[0] - foot[0]
    crown = (foot[0] - reach, foot[1] + 0.3 * (top[1] - foot[1]), foot[0] + reach, top[1] + 0.2 * reach)
    below = (foot[0] - reach, foot[1] - 1.5 * reach, foot[0] + reach, foot[1] - 0.5 * reach)
    moved, still = pictures.differing(wider, path, crown, step=1), pictures.differing(wider, path, below, step=1)
    if moved < 200 or still > 20:
        problems.append("the sapling: %d pixels of its crown differ between the calm and the gale (not at least 200), "
                        "%d of the meadow below it (not at most 20)" % (moved, still))
    return problems


def check_picture(path):
    if not path:
        return ["no picture"]
    return check_billboard_pictures(path) + check_tree_pictures(path) + check_shadows_and_sapling(path)
