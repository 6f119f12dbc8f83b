"""Checks of "Animation"'s rig that records and plays back
(Scenes/AnimationRecordRig.cpp, Scripts/Animation/RigRecorder.cs): the two
run-time avatar builds with the failed one's error between them, the
controller's clip count, the recording's times and the played-back arm."""

import re

import sample_run

RECORD_LINE = re.compile(r"^Animation: Record 20: arm (-?\d+\.\d)$")
PLAYBACK_LINE = re.compile(r"^Animation: Playback: start (-?\d+\.\d+), stop (-?\d+\.\d+), arm (-?\d+\.\d)$")
BUILD_ERROR = "AvatarBuilder 'RecordRig': Cannot find root motion transform 'NoSuchBone'"


def check_build_lines(stripped):
    """The two "Built avatar" lines in order, and the build's error once between them."""
    try:
        valid = stripped.index("Animation: Built avatar: valid True")
        invalid = stripped.index("Animation: Built avatar: valid False")
    except ValueError:
        return ["no lines \"Animation: Built avatar: valid True\" and then \"... valid False\""]
    if invalid < valid:
        return ["the failed avatar build is logged before the valid one"]
    errors = [line for line in stripped[valid + 1:invalid] if line == BUILD_ERROR]
    if len(errors) != 1:
        return ["%d lines %r between the two \"Built avatar\" lines, not 1" % (len(errors), BUILD_ERROR)]
    return []


def check_record_log(lines):
    stripped = [line.strip() for line in lines]
    problems = check_build_lines(stripped)
    problems += sample_run.expect_lines(stripped, ["Animation: Controller clips: 2"])
    recorded = [RECORD_LINE.match(line) for line in stripped if RECORD_LINE.match(line)]
    played = [PLAYBACK_LINE.match(line) for line in stripped if PLAYBACK_LINE.match(line)]
    if not recorded or not played:
        problems.append("no lines \"Animation: Record 20: arm ...\" and \"Animation: Playback: ...\"")
    else:
        start, stop, arm = (float(played[0].group(i)) for i in (1, 2, 3))
        if abs(start) > 0.0005:
            problems.append("the recording starts at %.3f, not 0.0" % start)
        # 29 recorded frames, 2 to 30: the first at 0, each later one 1/50 s on.
        if abs(stop - 0.56) > 0.005:
            problems.append("the recording stops at %.3f, not 0.56" % stop)
        # The playback time stop - 0.2 is frame 20's; playback evaluates it forward by the rest of the time.
        recorded_arm = float(recorded[0].group(1))
        if abs(arm - recorded_arm) > 0.2:
            problems.append("the played-back arm is at %.1f, not at frame 20's %.1f" % (arm, recorded_arm))
    for line in stripped:
        if "Could not record Animator" in line:
            problems.append("the recorder failed: %s" % line)
    return problems
