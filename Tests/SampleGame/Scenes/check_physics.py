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
started inside a rock standing on the ground, which its first move pushes out
onto the rock's top, where it stays. The pictures, from above and
in front of the stack, lit by a sun: the stack of alternating red and blue
boxes on the yard's grey flagstones with its shadow, the yellow ball on top,
grass beyond and the sky at the top, the teal car on its dark tyres right of
the stack, and the pink flag left of it, lying flat on the first picture and
hanging from its row on the later ones."""

import os
import re

import pictures
import sample_run

# The reports the scene makes on purpose (sample_run.check_reports): the
# concave mesh collider on a body that is not kinematic.
EXPECTED_REPORTS = ("Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported",)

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
    door's transform gives about the hinge's axis within a degree, sign and
    all (the push turns it about -y)."""
    problems = sample_run.expect_lines(lines, ["Physics: Break force infinite True"])
    match, missing = only_match(lines, HINGE_ANGLE, "the hinge's angle")
    problems += missing
    if match:
        hinge, transform = float(match.group(1)), float(match.group(2))
        if abs(hinge - transform) > 1.0:
            problems.append("the hinge reads %s degrees, its transform %s: more than 1 apart" % (hinge, transform))
        if transform > -45.0:
            problems.append("the door's transform turned %s degrees about y, not towards -90" % transform)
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
PUSHED_OUT = re.compile(r"^Physics: Buried controller pushed out from foot %s to %s$" % (NUMBER, NUMBER))
# The rock stands on the ground, its top at y 2 (PhysicsQueriesObjects.cpp);
# the controller starts with its foot on the rock's bottom and stands on the
# top within its skin width.
ROCK_BOTTOM = 0.0
ROCK_TOP = 2.0
SKIN = 0.08


def on_rock_top(foot):
    return ROCK_TOP - 0.01 <= foot <= ROCK_TOP + SKIN + 0.01


def check_buried(lines):
    """The character controller started inside the rock standing on the
    ground is pushed out by its first move and stands on the rock's top."""
    match, problems = only_match(lines, PUSHED_OUT, "the buried controller's first move")
    if match:
        before, after = float(match.group(1)), float(match.group(2))
        if not (ROCK_BOTTOM - 0.01 <= before < ROCK_TOP) or not on_rock_top(after):
            problems.append("the controller started inside the rock with its foot at %.2f ends its first move at %.2f: "
                            "not pushed out onto the rock's top at %.1f" % (before, after, ROCK_TOP))
    match, missing = only_match(lines, BURIED, "the buried controller")
    problems += missing
    if match:
        foot = float(match.group(1))
        if match.group(2) != "True" or not on_rock_top(foot):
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
CAR_DRIVE = re.compile(r"^Physics: Car drive torque (-?\d+) over (\d+) steps: speed (-?[0-9]+\.[0-9]{2}) to "
                       r"(-?[0-9]+\.[0-9]{2}), rpm (-?[0-9]+\.[0-9]) to (-?[0-9]+\.[0-9])$")
CAR_FINAL_TRAVEL = re.compile(r"^Physics: Car travel (-?[0-9]+\.[0-9])$")
# How far the car has come on the scene's last step when it only rolls down
# the ramp (no torque on any wheel); driven, the wall ahead stops it at 7.4.
CAR_UNDRIVEN_TRAVEL = 6.3
CAR_TRAVEL_MARGIN = 0.5
# The drive: 400 N m on each rear wheel of radius 0.4 pushes the 1,500 kg
# car with 2,000 N, 1.33 m/s^2; rolling alone it gains 0.02 m/s in the same
# time, and its wheels slow.
CAR_DRIVE_TORQUE = 400
CAR_WHEEL_RADIUS = 0.4
CAR_MASS = 1500.0
FIXED_STEP = 0.02


def check_car_drive(lines):
    """On the flat ground the rear wheels drive the car: a rear wheel touches
    the ground; over the steps after the torque is set the car gains the
    speed the torque gives it (within 40 %) and the wheel turns faster; the
    car ends clearly further along than rolling alone takes it."""
    grounded = [m for m in (WHEEL_GROUNDED.match(line) for line in lines) if m]
    drives = [m for m in (CAR_DRIVE.match(line) for line in lines) if m]
    finals = [float(m.group(1)) for m in (CAR_FINAL_TRAVEL.match(line) for line in lines) if m]
    problems = []
    if len(grounded) != 1:
        problems.append("the driven wheel's contact was logged %d times, not once" % len(grounded))
    else:
        state, rpm, ground = grounded[0].group(1), float(grounded[0].group(2)), grounded[0].group(3)
        if state != "True" or not rpm > 0.0 or ground != "Ground":
            problems.append("the driven wheel is not turning forwards on the ground: %s" % grounded[0].group(0))
    if len(drives) != 1:
        problems.append("the drive was logged %d times, not once" % len(drives))
    else:
        torque, steps = int(drives[0].group(1)), int(drives[0].group(2))
        before, after, rpm_before, rpm_after = (float(drives[0].group(i)) for i in range(3, 7))
        expected = 2 * torque / CAR_WHEEL_RADIUS / CAR_MASS * steps * FIXED_STEP
        if torque != CAR_DRIVE_TORQUE:
            problems.append("the rear wheels got a torque of %d, not %d" % (torque, CAR_DRIVE_TORQUE))
        elif not 0.6 * expected <= after - before <= 1.4 * expected:
            problems.append("the driven car went from %.2f to %.2f m/s in %d steps, not the %.2f m/s more its "
                            "torque gives" % (before, after, steps, expected))
        if not rpm_after > rpm_before + 5.0:
            problems.append("the driven wheel went from %.1f to %.1f rpm: it does not speed up" % (rpm_before, rpm_after))
    if len(finals) != 1:
        problems.append("the car's final travel was logged %d times, not once" % len(finals))
    elif not finals[0] >= CAR_UNDRIVEN_TRAVEL + CAR_TRAVEL_MARGIN:
        problems.append("the driven car came %.1f, not %.1f further than the %.1f it rolls without torque"
                        % (finals[0], CAR_TRAVEL_MARGIN, CAR_UNDRIVEN_TRAVEL))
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


# The camera (PhysicsScene.cpp): above and in front of the stack, looking down at it.
CAMERA = (0.0, 12.0, -16.0)
CAMERA_TARGET = (0.0, 2.0, 2.0)


def at(point):
    """The picture pixel of a world point."""
    yaw, pitch = pictures.look_at(CAMERA, CAMERA_TARGET)
    return pictures.pixel(point, CAMERA, yaw, pitch)


# Kinds of colour of the lit materials (PhysicsScene.cpp, PhysicsCarObjects.cpp).
def box_red(rgb):
    return pictures.hue_near(rgb, 6, spread=15, saturation=0.5, value=0.3)


def box_blue(rgb):
    return pictures.hue_near(rgb, 220, spread=15, saturation=0.5, value=0.3)


def ball_yellow(rgb):
    return pictures.hue_near(rgb, 54, spread=10, saturation=0.6, value=0.7)


def stone_grey(rgb):
    _, saturation, value = pictures.hsv(rgb)
    return saturation < 0.12 and 0.15 <= value <= 0.85


def sky_blue(rgb):
    return pictures.hue_near(rgb, 210, spread=15, saturation=0.1, value=0.65)


def car_teal(rgb):
    return pictures.hue_near(rgb, 185, spread=12, saturation=0.6, value=0.3)


def tyre_black(rgb):
    return max(rgb) < 30


def value(rgb):
    return max(rgb)


def check_picture(path):
    problems = sample_run.check_colours(path, [])
    if problems:
        return problems
    # Each box's front face, the ball on top of the stack.
    for i in range(1, BOXES + 1):
        face = at((0.0, HALF_SIZE + i - 1, -HALF_SIZE))
        problems += pictures.expect_area(path, "Box %d's front" % i, box_red if i % 2 == 1 else box_blue,
                                         pictures.around(face, 8), 64)
    problems += pictures.expect_area(path, "the ball on the stack", ball_yellow,
                                     pictures.around(at((0.0, BOXES + BALL_RADIUS, -0.45)), 8), 64)
    # The yard in front of the stack, the grass beyond it, the sky along the top.
    for what, point in (("the yard in front of the stack", (0.0, 0.0, -6.0)),
                        ("the yard in front of the flag", (-5.0, 0.0, -6.0))):
        problems += pictures.expect_area(path, what, stone_grey, pictures.around(at(point), 30), 0.8 * 31 * 31)
    problems += pictures.expect_area(path, "the grass beyond the yard", pictures.grass_green,
                                     pictures.around(at((0.0, 0.0, 25.0)), 40), 0.8 * 41 * 41)
    problems += pictures.expect_area(path, "the sky along the top", sky_blue, (0, 912, 1279, 959), 0.9 * 640 * 24)
    # The sun behind the camera's left: the stack's shadow falls behind it to
    # the right, darker than the open yard beside it.
    shadow = pictures.mean(path, pictures.around(at((1.5, 0.0, 3.2)), 10))
    lit = pictures.mean(path, pictures.around(at((-2.5, 0.0, 3.2)), 10))
    if not value(shadow) < 0.8 * value(lit):
        problems.append("the yard in the stack's shadow %s is not darker than the lit yard %s"
                        % (tuple(round(c) for c in shadow), tuple(round(c) for c in lit)))
    return problems + check_cloth_picture(path) + check_car_picture(path)


# Where the car stops against its wall (PhysicsCarObjects.cpp): its body
# about (5, 0.6, 0).
CAR_STOP = (5.0, 0.6, 0.0)


def check_car_picture(path):
    """The car right of the stack where it stopped against its wall: its teal
    body, and under it the dark tyres the script set on the wheel colliders'
    poses, their bottoms below the body's and spread along its length."""
    stop = at(CAR_STOP)
    body, body_hits = pictures.bounds(path, car_teal, pictures.around(stop, 140), step=1)
    if body is None or body_hits < 4000:
        return ["the car's body: %d teal pixels about %s, not at least 4000" % (body_hits, stop)]
    problems = []
    if not (body[0] <= stop[0] <= body[2] and body[1] <= stop[1] <= body[3]):
        problems.append("the car's body %s does not hold %s, where it stops against its wall" % (body, stop))
    tyres, tyre_hits = pictures.bounds(path, tyre_black, (body[0] - 20, body[1] - 30, body[2] + 20, body[3]), step=1)
    if tyres is None or tyre_hits < 500:
        problems.append("the car's tyres: %d black pixels about its body %s, not at least 500" % (tyre_hits, body))
    elif not (tyres[1] < body[1] - 5 and tyres[2] - tyres[0] > 0.6 * (body[2] - body[0])):
        problems.append("the car's tyres %s do not stand under its body %s" % (tyres, body))
    return problems


# The flag left of the stack: a 4 m cloth hanging from its back row at y 8,
# z -1, from x -7 to -3 (PhysicsClothObjects.cpp); flat, it reaches to z -5.
FLAG_LENGTH = 4.0
FLAG_TOP = 8.0
FLAG_ROW = ((-7.0, FLAG_TOP, -1.0), (-3.0, FLAG_TOP, -1.0))
FLAG_FLAT_EDGE = ((-7.0, FLAG_TOP, -1.0 - FLAG_LENGTH), (-3.0, FLAG_TOP, -1.0 - FLAG_LENGTH))
FLAG_HANGING_EDGE = ((-7.0, FLAG_TOP - FLAG_LENGTH, -1.0), (-3.0, FLAG_TOP - FLAG_LENGTH, -1.0))
CLOTH_BOTTOM = re.compile(r"^Physics: Cloth bottom %s on frame (\d+)$" % r"(-?[0-9]+\.[0-9])")
# The flag's 16 x 16 grid: one particle per distinct position. A wind along
# +z from frame 60 pushes its far end further along z by frame 150.
FLAG_PARTICLES = 16 * 16
WIND_FRAMES = [60, 150]
CLOTH_PARTICLES = re.compile(r"^Physics: Cloth particles (\d+) on frame (\d+)$")
CLOTH_FAR_Z = re.compile(r"^Physics: Cloth bounds max z (-?[0-9]+\.[0-9]{2}) on frame (\d+)$")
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


def flag_pink(rgb):
    """The flag's lit pink (0.95, 0.25, 0.65), in the sun or turned from it."""
    return pictures.hue_near(rgb, 325, spread=20, saturation=0.5, value=0.25)


# The pictures of the flag (PhysicsCloth.cs): flat on frame 1, hanging on
# frame 58, blown back by the wind on frame 148 and on the last steps.
FLAG_FLAT_PICTURE = "flag"
FLAG_HANGING_PICTURES = ["flag-58", "flag-148", "flag-step-297", "flag-step-298", "flag-step-299"]
# Where the camera shows the flag, whatever its pose, with a margin.
FLAG_SEARCH = (80, 380, 580, 740)
# Its face seen at an angle, never edge-on: pixels at step 2 (a quarter of
# them), size and how much of its box it fills.
FLAG_LEAST_PIXELS = 3000
FLAG_LEAST_WIDTH = 180
FLAG_LEAST_HEIGHT = 60
FLAG_LEAST_FILL = 0.45
# Pixels the flag's edges may lie from where the scene puts them (the cloth
# stretches a little under its weight).
FLAG_EDGE_TOLERANCE = 8
FLAG_HANGING_TOLERANCE = 30
# Hanging, its lower edge lies at least this far below the flat flag's near
# edge; the wind lifts it back by at least this much from frame 58 to 148.
FLAG_LEAST_DROP = 50
FLAG_LEAST_LIFT = 30


def flag_region(path, what):
    """The box of the flag's pixels in a picture, or a problem."""
    if not path or not os.path.isfile(path):
        return None, ["no picture of %s at %s" % (what, path)]
    box, hits = pictures.bounds(path, flag_pink, FLAG_SEARCH)
    if box is None or hits < FLAG_LEAST_PIXELS:
        return None, ["%s: %d pink pixels, not at least %d" % (what, hits, FLAG_LEAST_PIXELS)]
    width, height = box[2] - box[0] + 1, box[3] - box[1] + 1
    fill = hits * 4.0 / (width * height)
    if width < FLAG_LEAST_WIDTH or height < FLAG_LEAST_HEIGHT or fill < FLAG_LEAST_FILL:
        return None, ["%s: its pink pixels span %s (%d x %d, filling %.2f of it), not a face at least %d x %d "
                      "filling %.2f" % (what, box, width, height, fill, FLAG_LEAST_WIDTH, FLAG_LEAST_HEIGHT,
                                        FLAG_LEAST_FILL)]
    return box, []


def check_cloth_picture(path):
    """Every picture of the flag shows its face at an angle, its top at its
    fixed row: flat on the first (its near edge where the scene puts it),
    hanging on the later ones (its lower edge well below the flat one's,
    straight down on frame 58, lifted by the wind on frame 148)."""
    row = [at(point) for point in FLAG_ROW]
    flat_edge = [at(point) for point in FLAG_FLAT_EDGE]
    hanging_edge = [at(point) for point in FLAG_HANGING_EDGE]
    problems = []
    flat, missing = flag_region(sample_run.extra_picture(path, FLAG_FLAT_PICTURE), "the flat flag")
    problems += missing
    if flat is not None:
        expected = (min(p[0] for p in flat_edge), min(p[1] for p in flat_edge), max(p[0] for p in row),
                    max(p[1] for p in row))
        if any(abs(a - b) > FLAG_EDGE_TOLERANCE for a, b in zip(flat, expected)):
            problems.append("the flat flag spans %s, not about %s" % (flat, expected))
    bottoms = {}
    for suffix in FLAG_HANGING_PICTURES + [None]:
        what = "the flag in the picture %s" % (suffix or "of the last frame")
        box, missing = flag_region(sample_run.extra_picture(path, suffix) if suffix else path, what)
        problems += missing
        if box is None:
            continue
        bottoms[suffix] = box[1]
        top = max(p[1] for p in row)
        if abs(box[3] - top) > FLAG_EDGE_TOLERANCE:
            problems.append("%s: its top at row %d, not at its fixed row's %d" % (what, box[3], top))
        if flat is not None and not box[1] <= flat[1] - FLAG_LEAST_DROP:
            problems.append("%s: its lower edge at row %d, not at least %d below the flat flag's %d"
                            % (what, box[1], FLAG_LEAST_DROP, flat[1]))
    if "flag-58" in bottoms:
        straight = max(p[1] for p in hanging_edge)
        if abs(bottoms["flag-58"] - straight) > FLAG_HANGING_TOLERANCE:
            problems.append("the flag on frame 58 ends at row %d, not about %d where it hangs straight down"
                            % (bottoms["flag-58"], straight))
        if "flag-148" in bottoms and not bottoms["flag-148"] >= bottoms["flag-58"] + FLAG_LEAST_LIFT:
            problems.append("the flag's lower edge went from row %d on frame 58 to %d on frame 148, not lifted "
                            "by the wind" % (bottoms["flag-58"], bottoms["flag-148"]))
    return problems
