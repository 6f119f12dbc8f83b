"""Checks of "Animation"'s rig that scripts command (Scenes/AnimationPlayRig.cpp,
Scripts/Animation/RigCommands.cs): the seven "Commands" lines, the shoulder
turning with the "Raise" clip, and the Animator's parameter validation and
state changes printing nothing."""

import re

import sample_run

SHOULDER_LINE = re.compile(r"^Animation: Commands (\d+): shoulder (-?\d+\.\d)$")


def check_commands_log(lines):
    stripped = [line.strip() for line in lines]
    problems = sample_run.expect_lines(stripped, [
        "Animation: Commands 5: Lift 0.4, Missing 0.0",
        "Animation: Commands 10: state Raise",
        "Animation: Commands 31: state Rest, Drop False",
        "Animation: Commands 42: in transition True, next Raise",
        "Animation: Commands 90: state Raise, in transition False",
    ])
    shoulder = {}
    for line in stripped:
        match = SHOULDER_LINE.match(line)
        if match:
            shoulder[int(match.group(1))] = float(match.group(2))
    missing = ["no line \"Animation: Commands %d: shoulder ...\"" % frame for frame in (20, 30) if frame not in shoulder]
    problems += missing
    if not missing:
        # "Raise" turns the shoulder 90 degrees a second: 18 over 10 frames at 50 frames a second.
        step = shoulder[30] - shoulder[20]
        if abs(step - 18.0) > 0.2:
            problems.append("the shoulder of PlayRig turned %.1f from frame 20 to 30, not 18.0" % step)
    for line in stripped:
        if "Parameter 'Missing' does not exist." in line:
            problems.append("the Animator's parameter validation printed: %s" % line)
        if "Animator.GotoState" in line:
            problems.append("a state change was refused: %s" % line)
    return problems
