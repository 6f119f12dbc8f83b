"""Checks of "Physics": a stack of five unit boxes with rigid bodies settles on
a ground with a box collider, and a ball dropped through a trigger volume
comes to rest on the top box. The log: where the boxes and the ball are after
0, 50, 100 and 300 fixed steps, each box's collision counts, and the trigger's
one entry. The picture, from the front: the stack of alternating red and blue
boxes on the grey ground, the yellow ball on top, the sky around them."""

import re

import sample_run

BOXES = 5
HALF_SIZE = 0.5
GAP = 0.02  # each box starts this much above the one below it
STEPS = 300
BALL_START = 9.0
BALL_RADIUS = 0.5
# The trigger volume spans y 6.75 to 7.25 (centre 7, height 0.5).
TRIGGER_TOP = 7.25
GRAVITY = 9.81
STEP_SECONDS = 0.02
# A resting box or ball sits within this much of its place on the one below.
REST_TOLERANCE = 0.05

CLEAR = (153, 191, 230)   # (0.6, 0.75, 0.9)
GROUND = (89, 89, 89)     # (0.35, 0.35, 0.35), unlit
RED = (217, 64, 51)       # (0.85, 0.25, 0.2), boxes 1, 3 and 5
BLUE = (51, 115, 217)     # (0.2, 0.45, 0.85), boxes 2 and 4
BALL = (242, 230, 51)     # (0.95, 0.9, 0.2)

NUMBER = r"(-?[0-9]+\.[0-9]{2})"
POSITION = re.compile(r"^Physics: step (\d+) (Box \d|Ball) at \(%s, %s, %s\)$" % (NUMBER, NUMBER, NUMBER))
COUNTS = re.compile(r"^Physics: Box (\d) collisions enter (\d+) exit (\d+), first touched (.+)$")
TRIGGERED = re.compile(r"^Physics: trigger entered by (.+) in step (\d+)$")


def positions(lines):
    """{(step, name): (x, y, z)} of the position lines."""
    found = {}
    for line in lines:
        match = POSITION.match(line)
        if match:
            found[(int(match.group(1)), match.group(2))] = tuple(float(match.group(i)) for i in (3, 4, 5))
    return found


def check_positions(found):
    problems = []
    for step in (0, 50, 100, STEPS):
        for name in ["Box %d" % i for i in range(1, BOXES + 1)] + ["Ball"]:
            if (step, name) not in found:
                problems.append("no position of %s after %d steps" % (name, step))
    if problems:
        return problems
    # Where the scene put them.
    for i in range(1, BOXES + 1):
        start = HALF_SIZE + (i - 1) + GAP * i
        if abs(found[(0, "Box %d" % i)][1] - start) > 0.006:
            problems.append("Box %d starts at y %.2f, not %.2f" % (i, found[(0, "Box %d" % i)][1], start))
    if abs(found[(0, "Ball")][1] - BALL_START) > 0.006:
        problems.append("the ball starts at y %.2f, not %.2f" % (found[(0, "Ball")][1], BALL_START))
    # After 300 steps: every box above the ground, the stack standing, the ball on top.
    for i in range(1, BOXES + 1):
        x, y, z = found[(STEPS, "Box %d" % i)]
        if not y > HALF_SIZE - 0.01:
            problems.append("Box %d ends at y %.2f, in the ground" % (i, y))
        rest = HALF_SIZE + (i - 1)
        if abs(y - rest) > REST_TOLERANCE or abs(x) > REST_TOLERANCE or abs(z) > REST_TOLERANCE:
            problems.append("Box %d ends at (%.2f, %.2f, %.2f), not resting in the stack at y %.2f" % (i, x, y, z, rest))
    x, y, z = found[(STEPS, "Ball")]
    top = BOXES + BALL_RADIUS
    if abs(y - top) > REST_TOLERANCE or abs(x) > REST_TOLERANCE or abs(z) > REST_TOLERANCE:
        problems.append("the ball ends at (%.2f, %.2f, %.2f), not on the stack at y %.2f" % (x, y, z, top))
    return problems


def check_counts(lines):
    problems = []
    counts = {}
    for line in lines:
        match = COUNTS.match(line)
        if match:
            counts[int(match.group(1))] = (int(match.group(2)), int(match.group(3)), match.group(4))
    for i in range(1, BOXES + 1):
        if i not in counts:
            problems.append("no collision counts of Box %d" % i)
            continue
        enters, exits, first = counts[i]
        if enters == 0:
            problems.append("Box %d had no collision" % i)
        # At rest each box touches the one below (the ground) and the one above (the ball).
        if enters - exits != 2:
            problems.append("Box %d: %d collisions entered and %d left, not 2 more entered" % (i, enters, exits))
        below = "Ground" if i == 1 else "Box %d" % (i - 1)
        if first != below:
            problems.append("Box %d first touched %s, not %s" % (i, first, below))
    return problems


def check_trigger(lines):
    entries = [TRIGGERED.match(line) for line in lines]
    entries = [match for match in entries if match]
    if len(entries) != 1:
        return ["the trigger was entered %d times, not once" % len(entries)]
    problems = []
    if entries[0].group(1) != "Ball":
        problems.append("the trigger was entered by %s, not the ball" % entries[0].group(1))
    # The ball's bottom reaches the volume's top after falling freely.
    drop = BALL_START - BALL_RADIUS - TRIGGER_TOP
    expected = (2.0 * drop / GRAVITY) ** 0.5 / STEP_SECONDS
    step = int(entries[0].group(2))
    if abs(step - expected) > 2:
        problems.append("the trigger was entered in step %d, not about %.0f" % (step, expected))
    return problems


def check_log(lines):
    problems = sample_run.expect_lines(lines, [
        "Physics: trigger entered 1 times, left 1 times",
        "Physics: done after %d fixed steps" % STEPS,
    ])
    problems += check_positions(positions(lines))
    problems += check_counts(lines)
    problems += check_trigger(lines)
    return problems


def box_row(y):
    """The picture row of a point at height y on the stack's front face
    (camera at (0, 3, -11) looking along z, 60 degrees high, 960 rows)."""
    return round(480 + (y - 3.0) / (10.5 * 0.57735) * 480)


def check_picture(path):
    expected = [
        ("the sky top left", (40, 920), CLEAR),
        ("the sky top right", (1240, 900), CLEAR),
        ("the ground in front of the stack", (640, 100), GROUND),
        ("the ground left of the stack", (300, 300), GROUND),
        ("the sky beside the top box", (540, box_row(4.5)), CLEAR),
        ("the sky above the ball", (640, 760), CLEAR),
        ("the ball on the stack", (640, 669), BALL),
    ]
    # Every box in its place, the bottom ones against the ground, the top
    # ones above the ground's far edge.
    for i in range(1, BOXES + 1):
        expected.append(("Box %d" % i, (640, box_row(HALF_SIZE + i - 1)), RED if i % 2 == 1 else BLUE))
    return sample_run.check_colours(path, expected)
