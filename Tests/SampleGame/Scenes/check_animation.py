"""Checks of "Animation": the rig's report (Scripts/Animation/RigReport.cs) on
its generic avatar "RigAvatar" and the human traits, no error about the
avatar, and the picture of the rig's four bars (Scenes/AnimationScene.cpp);
the rig played by its Animator (Scenes/AnimationRigPlaying.cpp,
Scripts/Animation/RigProbe.cs): the angles logged on frames 10, 20 and 30 and
the captures of frames 10 and 20."""

import os
import re

import sample_run

# The reports the scene makes on purpose (sample_run.check_reports): the
# avatar built with a root motion bone the rig lacks.
EXPECTED_REPORTS = ("AvatarBuilder 'RecordRig': Cannot find root motion transform 'NoSuchBone'",)

CLEAR = (38, 38, 51)  # (0.15, 0.15, 0.2)
RIG = (204, 51, 51)  # (0.8, 0.2, 0.2), unlit
SHOULDER = (51, 204, 51)
ARM = (51, 51, 204)
HAND = (204, 204, 51)

# The camera at (1.5, 0.5, -6) looks along +z (60 degrees, 1280x960): a point
# (x, y) of the rig's plane lands at 640 + (x - 1.5) * 138.56, 480 + (y - 0.5) * 138.56.
SCALE = 480.0 / (6.0 * 0.5773503)


def project(x, y):
    return int(round(640 + (x - 1.5) * SCALE)), int(round(480 + (y - 0.5) * SCALE))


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
    width, height, channels, rows = sample_run.read_picture(path)
    found = set()
    for row_index in range(height):
        row = rows[row_index]
        y = height - 1 - row_index
        for x in range(width):
            colour = tuple(row[x * channels:x * channels + 3])
            if sample_run.near(ARM, colour, 24):
                found.add((x, y))
    return found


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
    if not early or not late:
        return ["no arm in the capture of frame %d" % (10 if not early else 20)]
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
    # The last picture follows frame 131, a second and more after "Raise"
    # started on frame 30: the shoulder points up from (0, 1) and the arm and
    # the hand, at their bind rotations, continue it.
    return sample_run.check_colours(path, [
        ("the clear colour at the top left", (0, 959), CLEAR),
        ("the rig's bar", project(0.5, 0.0), RIG),
        ("the shoulder's bar", project(0.0, 1.5), SHOULDER),
        ("the arm's bar", project(0.0, 2.5), ARM),
        ("the hand's bar", project(0.0, 3.5), HAND),
    ]) + check_playing_pictures(path) + sample_run.checker("Animation_Lift").check_lift_pictures(path)
