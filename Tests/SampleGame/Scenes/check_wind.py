"""Checks of "Wind" (Scenes/WindScene.cpp, Scripts/Wind/TreeWindProbe.cs).

The probe logs, at 30 frames a second, the wind properties of the cube
"Sapling": "Wind: t <time> enabled <_WindEnabled> vector <_ST_WindVector>
sway <x of _ST_WindGlobal>", t counted from its first frame, for 9 s. At 3 s
it turns the directional zone "Gale" from +z to +x, at 5 s it switches the
spherical zone "Puff" on, at 7 s off.

The cube's Tree component, which fills those properties from the SpeedTree
wind manager, comes with the terrain's trees: until TREE_COMPONENT is True
the cube carries no wind properties and the log shows zeros. With it, the
global wind eases from (1, 0, 0) to the gale's +z in 0.75 s and its strength
to 0.8 in 1.8 s; the turn of the gale takes it to +x in 0.75 s; the puff's
local wind turns it to (0.9363, 0, 0.3511) in 0.516 s and strengthens it to
0.8544 in 1.054 s, and back in the same times; the sway (the first
oscillation time, curve 0 at 2) grows by 2/30 a frame throughout.
"""

import math
import re

# Switched on by the change that adds the cube's Tree component.
TREE_COMPONENT = True

LINE = re.compile(r"^Wind: t (\S+) enabled (\S+) vector (\S+) (\S+) (\S+) (\S+) sway (\S+)$")
FRAME = 1.0 / 30.0
DURATION_TOLERANCE = 2 * FRAME
VALUE_TOLERANCE = 1e-3
TURN, PUFF_ON, PUFF_OFF, END = 3.0, 5.0, 7.0, 9.0


def parse(lines):
    rows = []
    for line in lines:
        match = LINE.match(line)
        if match:
            values = [float(v) for v in match.groups()]
            rows.append({"t": values[0], "enabled": values[1], "vector": values[2:6], "sway": values[6]})
    return rows


def close(a, b, tolerance=VALUE_TOLERANCE):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def arrival(rows, start, end, value, pick):
    """The time, counted from start, from which pick(row) stays at value until end; None when it never does."""
    phase = [row for row in rows if start <= row["t"] < end]
    found = None
    for row in phase:
        if close(pick(row), value):
            if found is None:
                found = row["t"] - start
        else:
            found = None
    return found


def expect_arrival(problems, what, rows, start, end, value, pick, duration):
    took = arrival(rows, start, end, value, pick)
    if took is None:
        problems.append("%s never reaches %s" % (what, value))
    elif abs(took - duration) > DURATION_TOLERANCE:
        problems.append("%s reaches %s after %.3f s, not %.3f s" % (what, value, took, duration))


def check_tree_wind(rows):
    problems = []
    if any(row["enabled"] != 1.0 for row in rows[1:]):
        problems.append("the cube's wind is not enabled on every line after the first")
    direction = lambda row: row["vector"][:3]
    strength = lambda row: [row["vector"][3]]
    expect_arrival(problems, "the first turn", rows, 0.0, TURN, [0, 0, 1], direction, 0.75)
    first = [row for row in rows if row["t"] < TURN]
    if not any(close(direction(row), [0.7071, 0, 0.7071], 0.02) for row in first):
        problems.append("the first turn does not pass (0.7071, 0, 0.7071)")
    if any(b["vector"][3] < a["vector"][3] - 1e-6 for a, b in zip(first, first[1:])):
        problems.append("the strength does not rise monotonically")
    expect_arrival(problems, "the strength", rows, 0.0, TURN, [0.8], strength, 1.8)
    expect_arrival(problems, "the turn of the gale", rows, TURN, PUFF_ON, [1, 0, 0], direction, 0.75)
    if any(not close(strength(row), [0.8]) for row in rows if TURN <= row["t"] < PUFF_ON):
        problems.append("the strength leaves 0.8 while the gale turns")
    expect_arrival(problems, "the puff's direction", rows, PUFF_ON, PUFF_OFF, [0.9363, 0, 0.3511], direction, 0.516)
    expect_arrival(problems, "the puff's strength", rows, PUFF_ON, PUFF_OFF, [0.8544], strength, 1.054)
    expect_arrival(problems, "the direction after the puff", rows, PUFF_OFF, END, [1, 0, 0], direction, 0.516)
    expect_arrival(problems, "the strength after the puff", rows, PUFF_OFF, END, [0.8], strength, 1.054)
    enabled = [row for row in rows if row["enabled"] == 1.0]
    for a, b in zip(enabled[1:], enabled[2:]):
        if abs((b["sway"] - a["sway"]) - 2.0 / 30.0) > 1e-4:
            problems.append("the sway grows by %.6f at t %.3f, not 2/30" % (b["sway"] - a["sway"], b["t"]))
            break
    return problems


def check_log(lines):
    rows = parse(lines)
    problems = []
    if len(rows) < 2:
        return ["%d wind lines" % len(rows)]
    if rows[0]["t"] != 0.0:
        problems.append("the first line's time is %s, not 0" % rows[0]["t"])
    for a, b in zip(rows, rows[1:]):
        if abs((b["t"] - a["t"]) - FRAME) > 1e-3:
            problems.append("a frame of %.4f s at t %.4f, not 1/30 s" % (b["t"] - a["t"], a["t"]))
            break
    if rows[-1]["t"] < END - 0.001 or rows[-1]["t"] > END + FRAME:
        problems.append("the scene ends at t %.3f, not %.1f" % (rows[-1]["t"], END))
    if TREE_COMPONENT:
        return problems + check_tree_wind(rows)
    if any(row["enabled"] != 0.0 or any(v != 0.0 for v in row["vector"]) or row["sway"] != 0.0 for row in rows):
        problems.append("the cube shows wind properties, though nothing fills them yet")
    return problems


def check_picture(path):
    return [] if path else ["no picture"]
