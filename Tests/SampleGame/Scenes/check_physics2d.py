"""Checks of "Physics2D" (Scripts/Physics2D/): the scene's probes' lines, and
its picture: the clear colour (the 2D colliders draw nothing)."""

import re

import sample_run

CLEAR = (51, 64, 77)  # (0.2, 0.25, 0.3)


def check_log(lines):
    return sample_run.expect_lines(lines, [
        "Physics2D: done after 160 fixed steps",
    ]) + check_falling_bodies(lines)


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


def check_picture(path):
    return sample_run.check_colours(path, [
        ("the clear colour at the top left", (0, 959), CLEAR),
        ("the clear colour in the middle", (640, 480), CLEAR),
    ])
