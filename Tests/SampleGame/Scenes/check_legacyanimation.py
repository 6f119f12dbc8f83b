"""Checks of "LegacyAnimation": the cube that its Animation component plays the
legacy clip "Bob" on from the scene's load, looping by the component's wrap
mode. The probe (Scripts/LegacyAnimation/LegacyAnimationProbe.cs) logs the
cube's pose at frames 0, 30, 50 and 60; each must be the clip's curves
evaluated here from the same keys as the generator's
(Scenes/LegacyAnimationScene.cpp) at the frame's time, within 1e-3. Frame 50
is one length on: back at the start; frame 60 is 0.2 s into the second loop,
not held at the clip's end. The picture, of frame 60, shows the cube there,
turned as the clip turns it: a lit wooden crate over a grass field under a
gradient sky, so the crate's pixels are the warm ones (red the largest
channel, well above blue, sample_run.is_warm) and the sky and the grass are neither."""

import math
import os
import re

import sample_run

# The means of a patch of the gradient sky in the top left corner and of the
# lit grass in the bottom right one.
SKY = (104, 145, 212)
GRASS = (71, 109, 37)
PATCH = 24
TOLERANCE = 1e-3
FRAME_SECONDS = 0.02
LOGGED_FRAMES = [0, 30, 50, 60]
END_FRAME = 60
STORED = (0.0, 2.5, 0.0)

# The clip's keys, as the generator writes them: (time, value, slope), the
# slope both the key's in and out slope.
LENGTH = 1.0
POSITION_KEYS = [
    (0.0, (-2.0, -0.5, 0.0), (0.0, 0.0, 0.0)),
    (0.5, (2.0, 0.5, 1.0), (0.0, 1.0, 0.0)),
    (1.0, (-2.0, -0.5, 0.0), (0.0, 0.0, 0.0)),
]


def turn(degrees):
    """A turn about y as a quaternion (x, y, z, w)."""
    half = math.radians(degrees) * 0.5
    return (0.0, math.sin(half), 0.0, math.cos(half))


ROTATION_KEYS = [(0.0, turn(0.0), (0.0,) * 4), (0.5, turn(90.0), (0.0,) * 4), (1.0, turn(0.0), (0.0,) * 4)]

# The camera: at (0, 0, -6) looking along +z, 60 degrees of vertical field,
# the picture 1280 x 960.
CAMERA_Z = -6.0
WIDTH, HEIGHT = 1280, 960
TAN_HALF_FOV = math.tan(math.radians(30.0))


def hermite(keys, t):
    """The curve at t inside its key range, component by component: the cubic
    Hermite of the segment holding t."""
    for (t0, v0, m0), (t1, v1, m1) in zip(keys, keys[1:]):
        if t0 <= t <= t1:
            dt = t1 - t0
            s = (t - t0) / dt
            a = 2 * s ** 3 - 3 * s ** 2 + 1
            b = s ** 3 - 2 * s ** 2 + s
            c = s ** 3 - s ** 2
            d = 3 * s ** 2 - 2 * s ** 3
            return tuple(a * p0 + b * dt * q0 + c * dt * q1 + d * p1 for p0, q0, p1, q1 in zip(v0, m0, v1, m1))
    raise ValueError("time %g outside the keys" % t)


def normalised(q):
    length = math.sqrt(sum(c * c for c in q))
    return tuple(c / length for c in q)


def pose(seconds, loop=True):
    """The clip's (position, rotation) after seconds of playing: looped over
    its length, or held at its end."""
    t = math.fmod(seconds, LENGTH) if loop else min(seconds, LENGTH)
    return hermite(POSITION_KEYS, t), normalised(hermite(ROTATION_KEYS, t))


def near(a, b, tolerance=TOLERANCE):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def same_rotation(a, b):
    """Quaternions of one rotation (q and -q alike)."""
    return near(a, b) or near(a, tuple(-c for c in b))


NUMBER = r"(-?[0-9]+\.[0-9]+)"
VECTOR = r"\(%s\)" % ", ".join([NUMBER] * 3)
QUATERNION = r"\(%s\)" % ", ".join([NUMBER] * 4)
FRAME_LINE = re.compile(r"^LegacyAnimation: frame (\d+) time %s position %s rotation %s$" % (NUMBER, VECTOR, QUATERNION))


def logged_poses(lines):
    """{frame: (time, position, rotation)} of the probe's frame lines, and the
    problems of lines that repeat a frame."""
    poses, problems = {}, []
    for line in lines:
        match = FRAME_LINE.match(line)
        if not match:
            continue
        values = [float(v) for v in match.groups()[1:]]
        frame = int(match.group(1))
        if frame in poses:
            problems.append("frame %d logged twice" % frame)
        poses[frame] = (values[0], tuple(values[1:4]), tuple(values[4:8]))
    return poses, problems


def check_log(lines):
    problems = sample_run.expect_lines(
        lines, ["LegacyAnimation: stored position (0.0000, 2.5000, 0.0000) rotation (0.0000, 0.0000, 0.0000, 1.0000)"])
    poses, repeated = logged_poses(lines)
    problems += repeated
    for frame in LOGGED_FRAMES:
        if frame not in poses:
            problems.append("no pose logged at frame %d" % frame)
            continue
        seconds, position, rotation = poses[frame]
        expected_seconds = frame * FRAME_SECONDS
        if abs(seconds - expected_seconds) > 0.005:
            problems.append("frame %d at %.2f s of playing, not %.2f s" % (frame, seconds, expected_seconds))
        expected_position, expected_rotation = pose(expected_seconds)
        if not near(position, expected_position):
            problems.append("frame %d: position %s, the clip gives %s" %
                            (frame, position, tuple(round(c, 4) for c in expected_position)))
        if not same_rotation(rotation, expected_rotation):
            problems.append("frame %d: rotation %s, the clip gives %s" %
                            (frame, rotation, tuple(round(c, 4) for c in expected_rotation)))
    if 0 in poses and 50 in poses and not (near(poses[0][1], poses[50][1]) and same_rotation(poses[0][2], poses[50][2])):
        problems.append("after one length (frame 50) the cube is not back where it started")
    if 60 in poses and near(poses[60][1], pose(60 * FRAME_SECONDS, loop=False)[0]):
        problems.append("frame 60 holds the clip's end: the component's wrap mode Loop did not apply")
    # The clip leaves its wrap mode to the component's Loop, which its state takes.
    problems += sample_run.expect_lines(lines, ["LegacyAnimation: wrap mode component Loop state Loop clip Default"])
    return problems


def rotate(q, v):
    """v turned by the unit quaternion q (x, y, z, w)."""
    x, y, z, w = q
    u = (x, y, z)
    cross = lambda a, b: (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
    t = tuple(2 * c for c in cross(u, v))
    s = cross(u, t)
    return tuple(v[i] + w * t[i] + s[i] for i in range(3))


def project(point):
    """The picture's (x, y) of a world point, y counted from the bottom row."""
    depth = point[2] - CAMERA_Z
    x = point[0] / (depth * TAN_HALF_FOV * WIDTH / HEIGHT)
    y = point[1] / (depth * TAN_HALF_FOV)
    return (x + 1.0) * 0.5 * WIDTH, (y + 1.0) * 0.5 * HEIGHT


def check_picture(path):
    position, rotation = pose(END_FRAME * FRAME_SECONDS)
    centre = project(position)
    # The unit cube's corners as the clip poses it: its sides on the picture
    # are the corners furthest left and right (vertical edges, the cube
    # turning about y), wider than an unturned cube's.
    corners = [project(tuple(p + c for p, c in zip(position, rotate(rotation, (sx * 0.5, sy * 0.5, sz * 0.5)))))
               for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]
    left = min(x for x, _ in corners)
    right = max(x for x, _ in corners)
    cy = int(centre[1])
    start = project(pose(0.0)[0])
    stored = project(STORED)
    if not path or not os.path.isfile(path):
        return ["no picture at %s" % path]
    try:
        width, height, channels, rows = sample_run.read_picture(path)
    except (ValueError, IndexError, OSError) as error:
        return ["%s is not a readable PNG: %s" % (path, error)]
    if (width, height) != (WIDTH, HEIGHT):
        return ["picture size %dx%d, not %dx%d" % (width, height, WIDTH, HEIGHT)]
    problems = []
    for name, (x, y), expected, tolerance in (("the sky in the top left corner", (0, 0), SKY, 10),
                                              ("the grass in the bottom right corner",
                                               (WIDTH - PATCH, HEIGHT - PATCH), GRASS, 24)):
        colour = sample_run.patch_mean(rows, channels, x, y, PATCH)
        if not sample_run.near(expected, colour, tolerance):
            problems.append("%s is %s on average, not %s" % (name, colour, expected))
    for name, (x, y), crate in (
            ("the cube where the clip puts it", (int(centre[0]), cy), True),
            ("inside the turned cube's left side", (int(left) + 8, cy), True),
            ("inside the turned cube's right side", (int(right) - 8, cy), True),
            ("beyond its left side", (int(left) - 8, cy), False),
            ("beyond its right side", (int(right) + 8, cy), False),
            ("where the clip starts", (int(start[0]), int(start[1])), False),
            ("where the scene stored the cube", (int(stored[0]), int(stored[1])), False)):
        row = rows[height - 1 - y]
        colour = tuple(row[x * channels:x * channels + 3])
        if sample_run.is_warm(colour) != crate:
            problems.append("%s at %s is %s, %s" % (name, (x, y), colour,
                                                    "not the crate's" if crate else "the crate's, not the sky or grass"))
    return problems
