"""Checks of "Physics": a stack of five unit boxes with rigid bodies settles on
a ground with a mesh collider (each box's resting height is logged at frame
150), and a ball dropped through a trigger volume
comes to rest on the top box. The log: where the boxes and the ball are after
0, 50, 100 and 300 fixed steps, each box's collision counts, and the trigger's
one entry, and the one message about a concave mesh collider on a body that
is not kinematic; behind the stack, a box that a constant force pushes along +x
(where it is after 50 and 150 steps), and a kinematic gate moved through its
transform that passes through a static trigger once and shoves a dynamic box
out of its way; out of view, a wheel a configurable joint's velocity drive
turns at the speed its script asks for, a weight a configurable joint's
linear limit holds on a circle while it swings, and a character controller
started inside a rock that ends standing on it. The picture, from the front:
the stack of alternating red and blue boxes on the grey ground, the yellow
ball on top, the sky around them."""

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


PUSHED = re.compile(r"^Physics: Pushed box x %s at step (\d+)$" % NUMBER)
SHOVED = re.compile(r"^Physics: Shoved box moved %s$" % NUMBER)
# The pushed box starts at x -8; between the two lines the push moves it at least this far.
PUSHED_START = -8.0
PUSHED_GAIN = 1.0
SHOVED_DISTANCE = 0.5


def check_pushes(lines):
    """The box a constant force pushes, and the kinematic gate through its
    static trigger that shoves a dynamic box."""
    problems = []
    pushed = {}
    for line in lines:
        match = PUSHED.match(line)
        if match:
            pushed[int(match.group(2))] = float(match.group(1))
    if sorted(pushed) != [50, 150]:
        problems.append("the pushed box was logged at steps %s, not 50 and 150" % sorted(pushed))
    elif not pushed[50] > PUSHED_START or not pushed[150] >= pushed[50] + PUSHED_GAIN:
        problems.append("the pushed box went from x %.2f to x %.2f, not at least %.1f further along +x"
                        % (pushed[50], pushed[150], PUSHED_GAIN))
    problems += sample_run.expect_lines(lines, ["Physics: Gate trigger enter 1 exit 1"])
    shoved = [SHOVED.match(line) for line in lines]
    shoved = [float(match.group(1)) for match in shoved if match]
    if len(shoved) != 1:
        problems.append("the shoved box was logged %d times, not once" % len(shoved))
    elif not shoved[0] > SHOVED_DISTANCE:
        problems.append("the gate shoved the box %.2f, not more than %.1f" % (shoved[0], SHOVED_DISTANCE))
    return problems


REST = re.compile(r"^Physics: Box (\d) rests at (-?[0-9]+\.[0-9])$")
# The ground's top: its mesh collider lies in the plane y = 0.
GROUND_TOP = 0.0
# The concave mesh collider on a body that is not kinematic: the first fixed
# step logs this, once, with the collider's path and its mesh's name.
CONCAVE_FIRST = "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Orvel 5."
CONCAVE_SECOND = ("If you want to use a non-convex mesh either make the Rigidbody kinematic or remove the Rigidbody "
                  "component. Scene hierarchy path \"Concave Body\", Mesh asset path \"\" Mesh name \"Cube\"")


def check_rest(lines):
    """Frame 150: each box at its stacking height over the mesh ground."""
    problems = []
    rests = {}
    for line in lines:
        match = REST.match(line)
        if match:
            rests[int(match.group(1))] = float(match.group(2))
    for i in range(1, BOXES + 1):
        if i not in rests:
            problems.append("no resting height of Box %d" % i)
            continue
        expected = GROUND_TOP + HALF_SIZE + (i - 1)
        if abs(rests[i] - expected) > 0.1:
            problems.append("Box %d rests at %.1f, not %.1f" % (i, rests[i], expected))
    return problems


def check_concave(lines):
    at = [n for n, line in enumerate(lines) if line == CONCAVE_FIRST]
    if len(at) != 1:
        return ["the concave mesh collider's message was logged %d times, not once" % len(at)]
    if at[0] + 1 >= len(lines) or lines[at[0] + 1] != CONCAVE_SECOND:
        return ["the concave mesh collider's message goes on %r, not %r" %
                (lines[at[0] + 1] if at[0] + 1 < len(lines) else "", CONCAVE_SECOND)]
    return []


BALL_SPEED = re.compile(r"^Physics: Ball speed (-?[0-9]+\.[0-9])$")
# The floating ball: mass 2, an impulse of 4 along z, so 2 m/s after one step.
IMPULSE_BALL_SPEED = 2.0
IMPULSE_BALL_TOLERANCE = 0.05


def check_bodies(lines):
    """The ball a script pushes with an impulse, and the collider material it reads."""
    problems = []
    speeds = [float(match.group(1)) for match in (BALL_SPEED.match(line) for line in lines) if match]
    if len(speeds) != 1:
        problems.append("the pushed ball's speed was logged %d times, not once" % len(speeds))
    elif abs(speeds[0] - IMPULSE_BALL_SPEED) > IMPULSE_BALL_TOLERANCE:
        problems.append("the pushed ball's speed is %.1f, not %.1f" % (speeds[0], IMPULSE_BALL_SPEED))
    materials = [line for line in lines if line.startswith("Physics: Material ")]
    if materials != ["Physics: Material Default (Instance)"]:
        problems.append("the collider's material was logged as %r, not once as the default's copy" % materials)
    return problems


QUERY_RAYCAST = "Physics: Raycast hit Ground at 5.00"
QUERY_ALL = re.compile(r"^Physics: RaycastAll hits (\d+)$")
QUERY_SPHERE = re.compile(r"^Physics: OverlapSphere colliders (\d+)$")
CONTROLLER_STATE = re.compile(r"^Physics: Controller grounded (True|False) flags (\d+)$")
CONTROLLER_HITS = re.compile(r"^Physics: Controller hits (\d+)$")
# Controller flags: 1 sides, 2 above, 4 below.
FLAG_SIDES = 1
FLAG_BELOW = 4


def only_match(lines, pattern, what):
    """The one match of pattern in lines, or a problem."""
    found = [pattern.match(line) for line in lines]
    found = [match for match in found if match]
    if len(found) != 1:
        return None, ["%s was logged %d times, not once" % (what, len(found))]
    return found[0], []


def check_queries(lines):
    """The queries a script asks once the stack rests (a ray onto the ground
    5 m below it, a ray down through the stack beside the ball, a sphere
    around the stack below the ball), the character controller pressed
    against its wall, and the bottom box's first contact."""
    problems = sample_run.expect_lines(lines, [QUERY_RAYCAST, "Physics: Contact other Ground"])
    # The stacked boxes and the ground, each once.
    for pattern, what in ((QUERY_ALL, "RaycastAll"), (QUERY_SPHERE, "OverlapSphere")):
        match, missing = only_match(lines, pattern, what)
        problems += missing
        if match and int(match.group(1)) != BOXES + 1:
            problems.append("%s found %s colliders, not the %d boxes and the ground" % (what, match.group(1), BOXES))
    match, missing = only_match(lines, CONTROLLER_STATE, "the controller's state")
    problems += missing
    if match:
        flags = int(match.group(2))
        if match.group(1) != "True" or flags & FLAG_BELOW == 0 or flags & FLAG_SIDES == 0:
            problems.append("the controller against its wall is grounded %s with flags %d, not grounded with "
                            "bits 4 and 1" % (match.group(1), flags))
    match, missing = only_match(lines, CONTROLLER_HITS, "the controller's hits")
    problems += missing
    if match and int(match.group(1)) == 0:
        problems.append("the controller heard of no hit")
    return problems


DOOR = re.compile(r"^Physics: Door angle %s at step (\d+)$" % NUMBER)
JOINT_BROKE = re.compile(r"^Physics: Joint broke (\d+) force %s$" % NUMBER)
HANGING_FELL = re.compile(r"^Physics: Hanging box fell from %s to %s$" % (NUMBER, NUMBER))
HINGE_ANGLE = re.compile(r"^Physics: Hinge angle %s transform %s$" % (NUMBER, NUMBER))


def check_joints(lines):
    """The hinged door turns under its push to its 90 degree limit; the fixed
    joint of the 20 kg box breaks once under the box's weight (break force
    100), the component goes and the box falls."""
    problems = []
    angles = {}
    for line in lines:
        match = DOOR.match(line)
        if match:
            angles[int(match.group(2))] = float(match.group(1))
    if 20 not in angles or 150 not in angles:
        problems.append("no door angle after 20 and 150 steps: %s" % sorted(angles))
    else:
        if not 0.0 < angles[20] < 90.0:
            problems.append("the door has turned %.2f degrees after 20 steps, not between 0 and 90" % angles[20])
        if abs(angles[150] - 90.0) > 2.0:
            problems.append("the door has turned %.2f degrees after 150 steps, not 90 (its limit)" % angles[150])
    breaks = [JOINT_BROKE.match(line) for line in lines]
    breaks = [match for match in breaks if match]
    if len(breaks) != 1:
        problems.append("the hanging box's joint broke %d times, not once" % len(breaks))
    elif int(breaks[0].group(1)) != 1 or not float(breaks[0].group(2)) >= 100.0:
        problems.append("the joint break reads %s: not the first with a force of at least 100" % breaks[0].group(0))
    problems += sample_run.expect_lines(lines, ["Physics: Hanging joint gone True"])
    problems += check_hinge_script(lines)
    fell = [HANGING_FELL.match(line) for line in lines]
    fell = [match for match in fell if match]
    if len(fell) != 1:
        problems.append("no line with the hanging box's fall")
    elif not float(fell[0].group(2)) < float(fell[0].group(1)) - 0.5:
        problems.append("the hanging box did not fall: %s" % fell[0].group(0))
    return problems


def check_hinge_script(lines):
    """The door's script reads its hinge: the new joint's break force is
    infinite, and after 150 steps the hinge's angle agrees with the one the
    door's transform gives within a degree (either sign: the turn's sense)."""
    problems = sample_run.expect_lines(lines, ["Physics: Break force infinite True"])
    match, missing = only_match(lines, HINGE_ANGLE, "the hinge's angle")
    problems += missing
    if match and abs(abs(float(match.group(1))) - float(match.group(2))) > 1.0:
        problems.append("the hinge reads %s degrees, its transform %s: more than 1 apart"
                        % (match.group(1), match.group(2)))
    return problems


WHEEL = re.compile(r"^Physics: Wheel speed %s target %s$" % (NUMBER, NUMBER))
WEIGHT = re.compile(r"^Physics: Weight radius %s to %s swing (-?[0-9]+\.[0-9]) to (-?[0-9]+\.[0-9])$" % (NUMBER, NUMBER))
# The wheel turns within this of the speed asked; the weight stays within
# this of the circle's radius, and swings at least this far to either side
# of the bottom (it is let go 45 degrees from it).
WHEEL_TOLERANCE = 0.05
CIRCLE_RADIUS = 1.5
CIRCLE_TOLERANCE = 0.03
WEIGHT_SWING = 30.0


def check_configurable(lines):
    """The configurable joints: the wheel's velocity drive turns it at the
    target speed, the weight's linear limit keeps it on the circle as it swings."""
    problems = []
    match, missing = only_match(lines, WHEEL, "the wheel's speed")
    problems += missing
    if match and abs(float(match.group(1)) - float(match.group(2))) > WHEEL_TOLERANCE:
        problems.append("the wheel turns at %s rad/s, not its target %s" % (match.group(1), match.group(2)))
    match, missing = only_match(lines, WEIGHT, "the weight's circle")
    problems += missing
    if match:
        nearest, farthest, lowest, highest = (float(match.group(i)) for i in range(1, 5))
        if abs(nearest - CIRCLE_RADIUS) > CIRCLE_TOLERANCE or abs(farthest - CIRCLE_RADIUS) > CIRCLE_TOLERANCE:
            problems.append("the weight was %.2f to %.2f from the centre, not on the circle of %.1f"
                            % (nearest, farthest, CIRCLE_RADIUS))
        if not (lowest < -WEIGHT_SWING and highest > WEIGHT_SWING):
            problems.append("the weight swung from %.1f to %.1f degrees, not past %.0f on both sides"
                            % (lowest, highest, WEIGHT_SWING))
    return problems


BURIED = re.compile(r"^Physics: Buried controller foot %s grounded (True|False)$" % NUMBER)
# The rock's top (PhysicsQueriesObjects.cpp); the controller stands on it
# within its skin width.
ROCK_TOP = 2.0
SKIN = 0.08


def check_buried(lines):
    """The character controller started inside the rock stands on its top."""
    match, problems = only_match(lines, BURIED, "the buried controller")
    if match:
        foot = float(match.group(1))
        if match.group(2) != "True" or not ROCK_TOP - 0.01 <= foot <= ROCK_TOP + SKIN + 0.01:
            problems.append("the controller started inside the rock ends with its foot at %.2f, grounded %s: "
                            "not standing on the rock's top at %.1f" % (foot, match.group(2), ROCK_TOP))
    return problems


CAR_TRAVEL = re.compile(r"^Physics: Car travel (-?[0-9]+\.[0-9]) height (-?[0-9]+\.[0-9])$")
CAR_UPRIGHT = re.compile(r"^Physics: Car upright (-?[0-9]+\.[0-9]{2})$")


def check_car(lines):
    """The car on its wheel colliders rolls down the ramp: further along after
    50, 100 and 150 fixed steps, lower at the end than after 50, and upright."""
    travels = [CAR_TRAVEL.match(line) for line in lines]
    travels = [(float(m.group(1)), float(m.group(2))) for m in travels if m]
    uprights = [float(m.group(1)) for m in (CAR_UPRIGHT.match(line) for line in lines) if m]
    if len(travels) != 3:
        return ["the car's travel was logged %d times, not 3" % len(travels)]
    problems = []
    if not travels[0][0] < travels[1][0] < travels[2][0]:
        problems.append("the car's travel %s does not increase" % [t for t, _ in travels])
    if not travels[2][1] < travels[0][1]:
        problems.append("the car is at height %.1f after 150 steps, not below its %.1f after 50"
                        % (travels[2][1], travels[0][1]))
    if len(uprights) != 1 or not uprights[0] > 0.9:
        problems.append("the car's upright values %s are not one above 0.9" % uprights)
    return problems + check_car_drive(lines)


WHEEL_GROUNDED = re.compile(r"^Physics: Wheel grounded (\S+) rpm (-?[0-9]+\.[0-9]) ground (.+)$")
CAR_FINAL_TRAVEL = re.compile(r"^Physics: Car travel (-?[0-9]+\.[0-9])$")
# How far the car has come on the scene's last step when it only rolls down
# the ramp (no torque on any wheel).
CAR_UNDRIVEN_TRAVEL = 6.3


def check_car_drive(lines):
    """On the flat ground the rear wheels drive the car: a rear wheel touches
    the ground, turning forwards, and the car ends further along than rolling
    alone takes it."""
    grounded = [m for m in (WHEEL_GROUNDED.match(line) for line in lines) if m]
    finals = [float(m.group(1)) for m in (CAR_FINAL_TRAVEL.match(line) for line in lines) if m]
    problems = []
    if len(grounded) != 1:
        problems.append("the driven wheel's contact was logged %d times, not once" % len(grounded))
    else:
        state, rpm, ground = grounded[0].group(1), float(grounded[0].group(2)), grounded[0].group(3)
        if state != "True" or not rpm > 0.0 or ground != "Ground":
            problems.append("the driven wheel is not turning forwards on the ground: %s" % grounded[0].group(0))
    if len(finals) != 1:
        problems.append("the car's final travel was logged %d times, not once" % len(finals))
    elif not finals[0] > CAR_UNDRIVEN_TRAVEL:
        problems.append("the driven car came %.1f, not further than the %.1f it rolls without torque"
                        % (finals[0], CAR_UNDRIVEN_TRAVEL))
    return problems


def check_log(lines):
    problems = sample_run.expect_lines(lines, [
        "Physics: trigger entered 1 times, left 1 times",
        "Physics: done after %d fixed steps" % STEPS,
    ])
    problems += check_positions(positions(lines))
    problems += check_counts(lines)
    problems += check_trigger(lines)
    problems += check_pushes(lines)
    problems += check_rest(lines)
    problems += check_concave(lines)
    problems += check_bodies(lines)
    problems += check_queries(lines)
    problems += check_cloth_log(lines)
    problems += check_joints(lines)
    problems += check_configurable(lines)
    problems += check_buried(lines)
    problems += check_car(lines)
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
    return sample_run.check_colours(path, expected) + check_cloth_picture(path)


# The flag to the right of the stack: a 4 m cloth hanging from its front row
# at y 6, z 14, from x 14 to 18 (PhysicsClothObjects.cpp).
FLAG_LENGTH = 4.0
FLAG_TOP = 6.0
FLAG = (230, 51, 153)     # (0.9, 0.2, 0.6), unlit
CLOTH_BOTTOM = re.compile(r"^Physics: Cloth bottom %s on frame (\d+)$" % r"(-?[0-9]+\.[0-9])")
# The flag's 16 x 16 grid: one particle per distinct position. A wind along
# +z from frame 60 pushes its far end further along z by frame 150.
FLAG_PARTICLES = 16 * 16
WIND_FRAMES = [60, 150]
CLOTH_PARTICLES = re.compile(r"^Physics: Cloth particles (\d+) on frame (\d+)$")
CLOTH_FAR_Z = re.compile(r"^Physics: Cloth bounds max z (-?[0-9]+\.[0-9]{2}) on frame (\d+)$")
# Below the fixed row's middle (x 16, y 4.5, z 14): camera at (0, 3, -11)
# with 60 degrees high over 960 rows, 1280 columns.
FLAG_DISTANCE = 25.0
FLAG_POINT = (round(640 + 16.0 / (FLAG_DISTANCE * 0.57735 * 1280 / 960) * 640),
              round(480 + (4.5 - 3.0) / (FLAG_DISTANCE * 0.57735) * 480))


def check_cloth_log(lines):
    """The flag's bottom on frame 1 (still flat, at its row's height) and on
    frame 150, lower by more than half its length."""
    bottoms = {}
    for line in lines:
        match = CLOTH_BOTTOM.match(line)
        if match:
            bottoms[int(match.group(2))] = float(match.group(1))
    if sorted(bottoms) != [1, 150]:
        return ["the flag's bottom was logged on frames %s, not 1 and 150" % sorted(bottoms)]
    problems = []
    if abs(bottoms[1] - FLAG_TOP) > 0.15:
        problems.append("the flag's bottom is at %.1f on frame 1, not flat at %.1f" % (bottoms[1], FLAG_TOP))
    if not bottoms[1] - bottoms[150] > FLAG_LENGTH / 2:
        problems.append("the flag's bottom went from %.1f to %.1f, not down by more than %.1f"
                        % (bottoms[1], bottoms[150], FLAG_LENGTH / 2))
    return problems + check_cloth_wind(lines)


def check_cloth_wind(lines):
    """The flag's particle count (its script reads the cloth's vertices) and
    the far end of its bounds along z on frames 60 and 150: the wind set on
    frame 60 carries it further along z."""
    particles = {}
    far_z = {}
    for line in lines:
        match = CLOTH_PARTICLES.match(line)
        if match:
            particles[int(match.group(2))] = int(match.group(1))
        match = CLOTH_FAR_Z.match(line)
        if match:
            far_z[int(match.group(2))] = float(match.group(1))
    if sorted(particles) != WIND_FRAMES or sorted(far_z) != WIND_FRAMES:
        return ["the flag's particles and far end were logged on frames %s and %s, not %s"
                % (sorted(particles), sorted(far_z), WIND_FRAMES)]
    problems = []
    for frame in WIND_FRAMES:
        if particles[frame] != FLAG_PARTICLES:
            problems.append("the flag has %d particles on frame %d, not %d"
                            % (particles[frame], frame, FLAG_PARTICLES))
    if not far_z[150] > far_z[60]:
        problems.append("the flag's far end along z went from %.2f to %.2f in the wind, not further"
                        % (far_z[60], far_z[150]))
    return problems


def check_cloth_picture(path):
    """Below the fixed row: the sky while the flag lies flat, the flag's colour
    once it hangs."""
    problems = sample_run.check_colours(path, [("the hanging flag", FLAG_POINT, FLAG)])
    first = sample_run.extra_picture(path, "flag")
    problems += sample_run.check_colours(first, [("the sky below the flat flag", FLAG_POINT, CLEAR)])
    return problems
