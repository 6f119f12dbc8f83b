"""Checks of "Animation": the rig's report (Scripts/Animation/RigReport.cs) on
its generic avatar "RigAvatar" and the human traits, no error about the
avatar, and the picture of the rig's four bars (Scenes/AnimationScene.cpp);
the rig played by its Animator (Scenes/AnimationRigPlaying.cpp,
Scripts/Animation/RigProbe.cs): the angles logged on frames 10, 20 and 30 and
the captures of frames 10 and 20.

The bars are painted metal lit by the scene's sun over a stone floor under a
gradient sky: a bar's pixels vary in brightness (its faces, the metal's
brush, shadows) but keep its tint's hue, so a pixel is taken for a bar when
its channels, each over the brightest, lie near the tint's (looks_like). No
picture shows a bar in its border: each camera frames the rigs whole."""

import math
import os
import re

import pictures
import sample_run

# The reports the scene makes on purpose (sample_run.check_reports): the
# avatar built with a root motion bone the rig lacks.
EXPECTED_REPORTS = ("AvatarBuilder 'RecordRig': Cannot find root motion transform 'NoSuchBone'",)

# The tints of the rigs' bars (Scenes/Animation*.cpp), the rig's first.
RIG = (0.8, 0.2, 0.2)
SHOULDER = (0.2, 0.8, 0.2)
ARM = (0.2, 0.2, 0.8)
HAND = (0.8, 0.8, 0.2)
OTHER_TINTS = ((0.95, 0.55, 0.05), (0.55, 0.05, 0.95), (0.05, 0.95, 0.75), (0.95, 0.35, 0.65),  # PlayRig
               (0.85, 0.65, 0.1), (0.95, 0.75, 0.45), (0.65, 0.95, 0.35), (0.75, 0.45, 0.95),  # RecordRig
               (0.6, 0.4, 0.1), (0.1, 0.6, 0.6), (0.6, 0.1, 0.6), (0.95, 0.45, 0.35))  # BlendRig
ALL_TINTS = (RIG, SHOULDER, ARM, HAND) + OTHER_TINTS
# The gradient sky in the top left corner and the lit stone floor at the
# bottom's middle, each the mean of a patch.
SKY = (112, 151, 214)
FLOOR = (121, 121, 125)
PATCH = 24
BORDER = 3

# The camera at (1.5, 2.6, -8.5) looks at (1.5, 1.7, 0), no roll (60 degrees, 1280x960).
CAMERA = (1.5, 2.6, -8.5)
TARGET = (1.5, 1.7, 0.0)
WIDTH, HEIGHT = 1280, 960
TAN_HALF_FOV = math.tan(math.radians(30.0))


def project(x, y, z=0.0):
    """(x, y counted from the bottom) in capture pixels of a world point."""
    forward = [TARGET[i] - CAMERA[i] for i in range(3)]
    length = math.sqrt(sum(f * f for f in forward))
    forward = [f / length for f in forward]
    right = [1.0, 0.0, 0.0]
    up = [forward[1] * right[2] - forward[2] * right[1], forward[2] * right[0] - forward[0] * right[2],
          forward[0] * right[1] - forward[1] * right[0]]
    d = [p - e for p, e in zip((x, y, z), CAMERA)]
    across = sum(a * b for a, b in zip(d, right))
    above = sum(a * b for a, b in zip(d, up))
    depth = sum(a * b for a, b in zip(d, forward))
    aspect = WIDTH / float(HEIGHT)
    sx = WIDTH / 2.0 + across / (depth * TAN_HALF_FOV * aspect) * WIDTH / 2.0
    sy = HEIGHT / 2.0 + above / (depth * TAN_HALF_FOV) * HEIGHT / 2.0
    return int(round(sx)), int(round(sy))


def looks_like(colour, tint, tolerance=0.12):
    """Whether a pixel shows a bar of tint: bright enough to tell its hue (its
    brightest channel at least 40), each channel over the brightest within
    tolerance of the tint's."""
    brightest = max(colour)
    if brightest < 40:
        return False
    top = max(tint)
    return all(abs(c / float(brightest) - t / top) <= tolerance for c, t in zip(colour, tint))


def looks_like_a_bar(colour):
    return any(looks_like(colour, tint) for tint in ALL_TINTS)


def check_border(path, name):
    """No pixel of the picture's border (BORDER wide) looks like a bar."""
    width, height, _, _ = sample_run.read_picture(path)
    found = sum(pictures.count(path, looks_like_a_bar, box, step=1) for box in (
        (0, 0, width - 1, BORDER - 1), (0, height - BORDER, width - 1, height - 1),
        (0, BORDER, BORDER - 1, height - BORDER - 1), (width - BORDER, BORDER, width - 1, height - BORDER - 1)))
    return ["%d pixels of the border of %s look like a bar: a rig leaves the frame" % (found, name)] if found else []


def check_look(path):
    """The picture's size, the sky and the floor, the rig's four bars at
    their points (the tint of a 5 x 5 patch's mean), and its border."""
    if not path or not os.path.isfile(path):
        return ["no picture at %s" % path]
    try:
        width, height, channels, rows = sample_run.read_picture(path)
    except (ValueError, IndexError, OSError) as error:
        return ["%s is not a readable PNG: %s" % (path, error)]
    if (width, height) != (WIDTH, HEIGHT):
        return ["picture size %dx%d, not %dx%d" % (width, height, WIDTH, HEIGHT)]
    problems = []
    for name, (left, top), expected, tolerance in (
            ("the sky at the top left", (0, 0), SKY, 10),
            ("the floor at the bottom", (WIDTH // 2 - PATCH // 2, HEIGHT - PATCH), FLOOR, 24)):
        colour = sample_run.patch_mean(rows, channels, left, top, PATCH)
        if not sample_run.near(expected, colour, tolerance):
            problems.append("%s is %s on average, not %s" % (name, colour, expected))
    # The last picture follows frame 131, a second and more after "Raise"
    # started on frame 30: the shoulder points up from (0, 1) and the arm and
    # the hand, at their bind rotations, continue it.
    for name, point, tint in (("the rig's bar", (0.5, 0.0), RIG), ("the shoulder's bar", (0.0, 1.5), SHOULDER),
                              ("the arm's bar", (0.0, 2.5), ARM), ("the hand's bar", (0.0, 3.5), HAND)):
        x, y = project(*point)
        colour = sample_run.patch_mean(rows, channels, x - 2, height - 1 - y - 2, 5)
        if not looks_like(colour, tint):
            problems.append("%s at %s is %s, not of the tint %s" % (name, (x, y), colour, tint))
    return problems + check_border(path, "the last picture")


FRAME_LINE = re.compile(r"^Animation: Frame (\d+): shoulder (-?\d+\.\d), arm (-?\d+\.\d)$")

# The angles logged by RigProbe, frame -> (shoulder, arm), kept for the picture checks.
_PLAYING = {}


def playing_angles(lines):
    """frame -> (shoulder, arm) of the rig's "Frame" lines."""
    angles = {}
    for line in lines:
        match = FRAME_LINE.match(line.strip())
        if match:
            angles[int(match.group(1))] = (float(match.group(2)), float(match.group(3)))
    return angles


def check_playing_log(lines):
    """The three frame lines; the arm turns 45 degrees a second (9.0 over 10
    frames at 50 frames a second), the shoulder stays at 0 until "Raise" starts
    on frame 30, where the arm, which "Raise" does not animate, is back at its
    bind rotation 0 (RigDriver sets "Lift" in that frame's update)."""
    angles = playing_angles(lines)
    _PLAYING.clear()
    _PLAYING.update(angles)
    problems = ["no line \"Animation: Frame %d: ...\"" % frame for frame in (10, 20, 30) if frame not in angles]
    if problems:
        return problems
    for frame in (10, 20, 30):
        if abs(angles[frame][0]) > 0.1:
            problems.append("the shoulder turned to %.1f on frame %d" % (angles[frame][0], frame))
    step = angles[20][1] - angles[10][1]
    if abs(step - 9.0) > 0.2:
        problems.append("the arm turned %.1f from frame 10 to 20, not 9.0" % step)
    if abs(angles[30][1]) > 0.1:
        problems.append("the arm is at %.1f on frame 30, not back at 0.0" % angles[30][1])
    return problems


def arm_pixels(path):
    """The (x, y) of the pixels of the arm's colour, y counted from the bottom."""
    return set(pictures.where(path, lambda colour: looks_like(colour, ARM)))


def check_playing_pictures(path):
    """Frames 10 and 20 exist; the arm's pixels differ in more than 200 places
    and their centroid is higher on frame 20."""
    pictures = [sample_run.extra_picture(path, "frame%d" % frame) for frame in (10, 20)]
    missing = ["no capture of frame %d at %s" % (frame, picture)
               for frame, picture in zip((10, 20), pictures) if not picture or not os.path.isfile(picture)]
    if missing:
        return missing
    try:
        early, late = arm_pixels(pictures[0]), arm_pixels(pictures[1])
    except (ValueError, IndexError, OSError) as error:
        return ["the frame captures are not readable PNGs: %s" % error]
    problems = []
    for frame, picture in zip((10, 20), pictures):
        problems += check_border(picture, "the capture of frame %d" % frame)
    if not early or not late:
        return problems + ["no arm in the capture of frame %d" % (10 if not early else 20)]
    changed = len(early ^ late)
    if changed <= 200:
        problems.append("the arm's pixels differ in %d places between frames 10 and 20, not more than 200" % changed)
    early_y = sum(y for _, y in early) / float(len(early))
    late_y = sum(y for _, y in late) / float(len(late))
    if late_y <= early_y:
        problems.append("the arm's centroid is at %.1f on frame 20, not above %.1f on frame 10" % (late_y, early_y))
    return problems


BLEND_LINE = re.compile(r"^Animation: Blend (\d+): arm (-?\d+\.\d)$")


def check_blend_log(lines):
    """The rig a script blends (Scenes/AnimationBlendRig.cpp, Scripts/Animation/RigBlender.cs):
    at weight 0.5 the arm is halfway to its bind-time rotation, half of RigProbe's
    angle of frame 10; at weight 1.0 (from frame 16) it is the angle of frame 20.
    No state machine message, layer or GotoState complaint."""
    blends = {}
    for line in lines:
        match = BLEND_LINE.match(line.strip())
        if match:
            blends[int(match.group(1))] = float(match.group(2))
    problems = ["no line \"Animation: Blend %d: ...\"" % frame for frame in (10, 20) if frame not in blends]
    angles = playing_angles(lines)
    if 10 in blends and 10 in angles and abs(blends[10] - angles[10][1] / 2.0) > 0.2:
        problems.append("the blended arm is at %.1f on frame 10, not half of %.1f" % (blends[10], angles[10][1]))
    if 20 in blends and 20 in angles and abs(blends[20] - angles[20][1]) > 0.2:
        problems.append("the blended arm is at %.1f on frame 20, not %.1f" % (blends[20], angles[20][1]))
    for line in lines:
        for text in ("Unknow Message ID", "Invalid Layer Index", "Animator.GotoState"):
            if text in line:
                problems.append("a line about the blended rig's controller: %s" % line.strip())
    return problems


def check_log(lines):
    problems = sample_run.expect_lines(lines, [
        "Animation: Rig avatar: valid True, human False",
        "Animation: HumanTrait: 54 bones, 92 muscles, parent of bone 39 is 18",
    ])
    for line in lines:
        if "damaged avatar constant" in line:
            problems.append("an error about the avatar: %s" % line)
    problems += sample_run.checker("Animation_Commands").check_commands_log(lines)
    problems += sample_run.checker("Animation_Lift").check_lift_log(lines)
    problems += sample_run.checker("Animation_Record").check_record_log(lines)
    return problems + check_playing_log(lines) + check_blend_log(lines)


def check_picture(path):
    return check_look(path) + check_playing_pictures(path) + \
        sample_run.checker("Animation_Lift").check_lift_pictures(path)
