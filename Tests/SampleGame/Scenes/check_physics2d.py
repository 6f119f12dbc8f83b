"""Checks of "Physics2D" (Scripts/Physics2D/): the scene's probes' lines, and
its picture: the bodies' sprites where the 2D world has moved them by the
last step (the falling box and ball at rest on the grass, the crate, the
pendulum bobs below their pivots on their ropes, the puck pushed on past x
30) under the pale sky."""

import re

import pictures
import sample_run

SKY = (158, 199, 235)  # (0.62, 0.78, 0.92)
# The orthographic camera of Physics2DScene.cpp: its place and half height.
CAMERA = (14.0, 6.0)
HALF_HEIGHT = 19.5


PENDULUM = re.compile(r"^Physics2D: Pendulum (\w+) radius (-?\d+)\.\.(-?\d+) mm, crosses at step (\d+)$")


def check_pendulums(lines):
    """Both bobs keep 2 m from their pivot within 10 mm and pass below it a
    quarter period (about 0.72 s at 0.02 s steps) after their release."""
    problems = []
    found = {}
    for line in lines:
        match = PENDULUM.match(line)
        if match:
            found[match.group(1)] = tuple(int(match.group(i)) for i in (2, 3, 4))
    for bob in ("HingeBob", "RodBob"):
        if bob not in found:
            problems.append("no pendulum line of %s" % bob)
            continue
        least, greatest, crossing = found[bob]
        if least < 1990 or greatest > 2010:
            problems.append("%s strays from its pivot: %d..%d mm" % (bob, least, greatest))
        if not 30 <= crossing <= 42:
            problems.append("%s passes its pivot at step %d, not 30..42" % (bob, crossing))
    return problems


def check_log(lines):
    problems = sample_run.expect_lines(lines, [
        "Physics2D: done after 160 fixed steps",
    ])
    problems += check_ray_probe(lines)
    problems += check_pendulums(lines)
    problems += check_falling_bodies(lines)
    problems += check_wind(lines)
    problems += check_currents(lines)
    problems += check_script_probe(lines)
    problems += check_script_queries(lines)
    return problems


def check_ray_probe(lines):
    """The two rays of RayProbe.cs: onto the ground down the free column x = 3,
    and from inside the Crate (the start check); every value in thousandths.
    An internal call the engine lacks would log "Unable to find"."""
    problems = sample_run.expect_lines(lines, [
        "Physics2D: Raycast2D Ground point (3000, 0) normal (0, 1000) distance 10000 fraction 500",
        "Physics2D: Raycast2D Crate point (-4000, 1000) normal (0, 1000) distance 0 fraction 0",
    ])
    problems += ["a missing internal call: %r" % line for line in lines if "Unable to find" in line]
    problems += check_query_forms(lines)
    return problems


BOX_CAST = re.compile(r"^Physics2D: BoxCast2D Ground centroid \((-?\d+), (-?\d+)\)$")


def check_query_forms(lines):
    """The other query forms around the Crate (RayProbe.cs): a line through
    it from 1 m before its face, a unit box dropped from y 3 onto the ground
    (its centre stops half a unit up, plus the shapes' skins, within 2 mm
    either way), the 3D ray's fraction of its 100 m at the plane 10 m ahead,
    the point, area and cut-down area overlaps, a NonAlloc cast into no array,
    and the project's 2D settings (logged last: an exception on the way would
    leave it out)."""
    problems = sample_run.expect_lines(lines, [
        "Physics2D: LinecastAll2D 1 Crate 1000",
        "Physics2D: GetRayIntersection2D Crate distance 100",
        "Physics2D: Overlap2D point Crate, area Crate Ground, area into 1 1 first, circle into null 0",
        "Physics2D: Settings2D gravity (0, -9810) iterations 8/3 layers 0-0 collide",
    ])
    casts = [m for m in (BOX_CAST.match(line) for line in lines) if m]
    if len(casts) != 1:
        problems.append("%d box cast lines, not one" % len(casts))
    else:
        x, y = (int(v) for v in casts[0].groups())
        if x != -1000 or not 500 <= y <= 510:
            problems.append("the box cast stops at (%d, %d), not (-1000, 500..510)" % (x, y))
    return problems


FALL_BODIES = {"FallingBox": (505, 520), "FallingBall": (500, 515)}


def check_falling_bodies(lines):
    """The falling box and ball (FallProbe.cs): free fall for 25 steps, one
    enter on the ground at its speed, and at rest on the skins at call 150."""
    problems = []
    for name, (low, high) in FALL_BODIES.items():
        prefix = "Physics2D: Fall " + name + " "
        own = [line[len(prefix):] for line in lines if line.startswith(prefix)]
        falls = [int(m.group(1)) for m in (re.fullmatch(r"y (-?\d+)", t) for t in own) if m]
        if len(falls) != 1 or not 3722 <= falls[0] <= 3728:
            problems.append("%s: the height at call 26 is %r, not one within 3722..3728" % (name, falls))
        enters = [m for m in (re.fullmatch(r"enter after step (\d+) relative \((-?\d+), (-?\d+)\) mm/s", t)
                              for t in own) if m]
        if len(enters) != 1:
            problems.append("%s: %d enter lines, not one" % (name, len(enters)))
        else:
            step, x, y = (int(v) for v in enters[0].groups())
            if step not in (47, 48, 49) or abs(x) > 10 or not -9700 <= y <= -9100:
                problems.append("%s: enter after step %d relative (%d, %d)" % (name, step, x, y))
        rests = [int(m.group(1)) for m in (re.fullmatch(r"rest y (-?\d+)", t) for t in own) if m]
        if len(rests) != 1 or not low <= rests[0] <= high:
            problems.append("%s: the height at call 150 is %r, not one within %d..%d" % (name, rests, low, high))
    return problems


def check_wind(lines):
    """The Leaf in the Wind (WindProbe.cs): 10 N on 1 kg from rest, 24 or 25
    pushes of 0.02 s by call 26 (19 + 0.002 k (k + 1)), then about 40 pushes
    before its circle leaves the area near x 22.26; one enter and one exit."""
    problems = []
    xs = [int(m.group(1)) for m in (re.fullmatch(r"Physics2D: Wind Leaf x (-?\d+)", l) for l in lines) if m]
    if len(xs) != 1 or not 20150 <= xs[0] <= 20350:
        problems.append("Leaf: the x at call 26 is %r, not one within 20150..20350" % xs)
    ends = [m for m in (re.fullmatch(r"Physics2D: Wind Leaf speed (-?\d+) mm/s enters (\d+) exits (\d+)", l)
                        for l in lines) if m]
    if len(ends) != 1:
        problems.append("Leaf: %d speed lines, not one" % len(ends))
    else:
        speed, enters, exits = (int(v) for v in ends[0].groups())
        if not 7800 <= speed <= 8200:
            problems.append("Leaf: the speed at call 100 is %d mm/s, not within 7800..8200" % speed)
        if (enters, exits) != (1, 1):
            problems.append("Leaf: %d enters and %d exits, not one of each" % (enters, exits))
    return problems


def check_currents(lines):
    """The belt, pool and ledge (CurrentsProbe.cs): their settings as scripts
    read them; the Parcel carried at the belt's 2 m/s once its friction is
    off; the Cork floating half under, its centre on the surface at y 2.5;
    the Hopper, pushed up through the one-way ledge, landed on its top
    (3.25 + its radius 0.25)."""
    problems = sample_run.expect_lines(lines, [
        "Physics2D: Currents belt speed 2000 friction False pool density 2000 surface 500 ledge arc 180000 one-way True",
    ])
    speeds = [int(m.group(1)) for m in (re.fullmatch(r"Physics2D: Currents Parcel speed (-?\d+) mm/s", l) for l in lines) if m]
    if len(speeds) != 1 or not 1950 <= speeds[0] <= 2050:
        problems.append("Parcel: the speed at call 50 is %r, not one within 1950..2050 mm/s" % speeds)
    ends = [m for m in (re.fullmatch(r"Physics2D: Currents Cork y (-?\d+) Hopper y (-?\d+)", l) for l in lines) if m]
    if len(ends) != 1:
        problems.append("Currents: %d height lines, not one" % len(ends))
    else:
        cork, hopper = (int(v) for v in ends[0].groups())
        if not 2450 <= cork <= 2550:
            problems.append("Cork: floats at %d mm, not within 2450..2550" % cork)
        if not 3470 <= hopper <= 3530:
            problems.append("Hopper: rests at %d mm, not within 3470..3530 on the ledge" % hopper)
    return problems


PUCK_VELOCITY = re.compile(r"^Physics2D: Puck velocity \((-?\d+), (-?\d+)\) mm/s$")
PUCK_X = re.compile(r"^Physics2D: Puck x (-?\d+)$")


def check_script_probe(lines):
    """The Puck as ScriptProbe.cs drives it through the 2D body calls: 2 kg
    pushed by an impulse of (4, 0) moves at 2 m/s at once, and 50 steps of
    0.02 s later it is 2 m on from x 30; each within 1 mm. A script
    exception would be reported with the script's name."""
    problems = []
    velocities = [tuple(int(v) for v in m.groups()) for m in map(PUCK_VELOCITY.match, lines) if m]
    if len(velocities) != 1 or abs(velocities[0][0] - 2000) > 1 or abs(velocities[0][1]) > 1:
        problems.append("Puck: the velocity after the impulse is %r, not one (2000, 0) mm/s within 1" % velocities)
    xs = [int(m.group(1)) for m in map(PUCK_X.match, lines) if m]
    if len(xs) != 1 or abs(xs[0] - 32000) > 1:
        problems.append("Puck: the x at call 55 is %r, not one 32000 within 1" % xs)
    problems += ["a script exception: %r" % line for line in lines
                 if "ScriptProbe" in line and not line.startswith("Physics2D: ")]
    problems += ["a missing internal call: %r" % line for line in lines if "Unable to find" in line]
    return problems


RAYCAST_ALL = re.compile(r"^Physics2D: RaycastAll (\d+): FallingBox (-?\d+), FallingBall (-?\d+)$")


def check_script_queries(lines):
    """The world queries of ScriptProbeQueries.cs at call 150, the falling box
    and ball at rest: the ray from (-12, 0.5) meets the box's left face at
    -10.5 and the ball's side at -7.5 (each within 2 mm) and stops short of
    the Crate; the circle about (-10, 0.5) overlaps the box and the ground;
    1000 rounds of casts and buffered overlaps through collections all see
    the ball."""
    problems = sample_run.expect_lines(lines, [
        "Physics2D: Overlap FallingBox Ground",
        "Physics2D: script rounds 1000",
    ])
    rays = [tuple(int(v) for v in m.groups()) for m in map(RAYCAST_ALL.match, lines) if m]
    if len(rays) != 1:
        problems.append("RaycastAll: %d lines of two hits, not one: %r"
                        % (len(rays), [l for l in lines if l.startswith("Physics2D: RaycastAll")]))
    else:
        count, box, ball = rays[0]
        if count != 2 or abs(box - 1500) > 2 or abs(ball - 4500) > 2:
            problems.append("RaycastAll: %d hits, FallingBox %d, FallingBall %d, not 2 at 1500 and 4500" % rays[0])
    return problems


def to_picture(x, y):
    """The picture position of the world point (x, y) in the plane z = 0."""
    scale = 480.0 / HALF_HEIGHT
    return 640.0 + (x - CAMERA[0]) * scale, 480.0 + (y - CAMERA[1]) * scale


def world_box(left, bottom, right, top):
    """The picture box of a box of the world's plane."""
    return to_picture(left, bottom) + to_picture(right, top)


def brown(rgb):
    return pictures.hue_near(rgb, 28, spread=18, saturation=0.3)


# What the last picture shows: (what, colour kind, the world box it lies in, the least count).
SUBJECTS = [
    ("the falling box's crate at rest on the grass", brown, (-10.5, 0.0, -9.5, 1.0), 300),
    ("the falling ball at rest on the grass", lambda rgb: pictures.hue_near(rgb, 2, spread=15, saturation=0.5),
     (-7.5, 0.0, -6.5, 1.0), 250),
    ("the crate", brown, (-5.0, 0.0, -3.0, 2.0), 1500),
    ("the hinge's bob below its pivot", lambda rgb: pictures.hue_near(rgb, 50, spread=14, saturation=0.5),
     (5.7, 3.7, 10.3, 6.0), 40),
    ("the rod's bob below its pivot", lambda rgb: pictures.hue_near(rgb, 50, spread=14, saturation=0.5),
     (9.7, 3.7, 14.3, 6.0), 40),
    ("the puck pushed on past x 30", lambda rgb: pictures.hue_near(rgb, 280, spread=25, saturation=0.4),
     (31.0, 0.5, 40.0, 1.5), 50),
    ("the grass strip along the ground", lambda rgb: pictures.hue_near(rgb, 95, spread=30, saturation=0.3),
     (-19.0, -0.9, 19.0, -0.1), 8000),
]


def bob_yellow(rgb):
    return pictures.hue_near(rgb, 50, spread=14, saturation=0.5)


def rope_brown(rgb):
    """The ropes' brown (110, 70, 35), darker than the crates' planks."""
    return pictures.hue_near(rgb, 28, spread=14, saturation=0.45, value=0.25) and max(rgb) < 150


# Each pendulum: its bob's name, its pivot in the world, the world box its bob swings in.
PENDULUMS = [("HingeBob", (8.0, 6.0), (5.7, 3.7, 10.3, 6.0)), ("RodBob", (12.0, 6.0), (9.7, 3.7, 14.3, 6.0))]


def check_ropes(path):
    """Each bob hangs from its pivot on a rope: the bob's centre is where its
    yellow pixels lie, and the rope's brown lies within a pixel of the line
    from the pivot to that centre at a quarter, half and three quarters of
    the way (clear of the pivot's and the bob's discs). A rope left where the
    bob was released, 30 degrees right of the pivot, misses those points
    wherever the bob has swung since."""
    problems = []
    for name, pivot, box in PENDULUMS:
        hits = [(x, y) for x, y, rgb in pictures.scan(path, world_box(*box), step=1) if bob_yellow(rgb)]
        if len(hits) < 40:
            problems.append("%s: %d bob pixels, too few to find it" % (name, len(hits)))
            continue
        bob = (sum(x for x, _ in hits) / len(hits), sum(y for _, y in hits) / len(hits))
        start = to_picture(*pivot)
        for share in (0.25, 0.5, 0.75):
            x = start[0] + share * (bob[0] - start[0])
            y = start[1] + share * (bob[1] - start[1])
            if not pictures.count(path, rope_brown, (x - 1, y - 1, x + 1, y + 1), step=1):
                problems.append("%s: no rope at %.0f %% of the way from its pivot %s to the bob at %s (near %.0f, %.0f)"
                                % (name, 100 * share, tuple(round(v) for v in start),
                                   tuple(round(v) for v in bob), x, y))
    return problems


def check_picture(path):
    problems = sample_run.check_colours(path, [
        ("the sky at the top left", (0, 959), SKY),
        ("the sky in the middle above the bodies", (640, 800), SKY),
        ("the sky beyond the ground's end", (1100, 200), SKY),
    ])
    if not path:
        return problems
    for what, kind, box, least in SUBJECTS:
        problems += pictures.expect_area(path, what, kind, world_box(*box), least, step=1)
    problems += check_ropes(path)
    # Nothing of the bodies' colours floats in the sky above them.
    problems += pictures.expect_none(path, "the sky above the bodies", brown, world_box(-12.0, 8.0, 40.0, 25.0))
    return problems
