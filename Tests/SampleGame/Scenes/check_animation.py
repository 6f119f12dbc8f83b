"""Checks of "Animation": the rig's report (Scripts/Animation/RigReport.cs) on
its generic avatar "RigAvatar" and the human traits, no error about the
avatar, and the picture of the rig's four bars (Scenes/AnimationScene.cpp)."""

import sample_run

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


def check_log(lines):
    problems = sample_run.expect_lines(lines, [
        "Animation: Rig avatar: valid True, human False",
        "Animation: HumanTrait: 54 bones, 92 muscles, parent of bone 39 is 18",
    ])
    for line in lines:
        if "damaged avatar constant" in line:
            problems.append("an error about the avatar: %s" % line)
    return problems


def check_picture(path):
    return sample_run.check_colours(path, [
        ("the clear colour at the top left", (0, 959), CLEAR),
        ("the rig's bar", project(0.5, 0.0), RIG),
        ("the shoulder's bar", project(0.5, 1.0), SHOULDER),
        ("the arm's bar", project(1.5, 1.0), ARM),
        ("the hand's bar", project(2.5, 1.0), HAND),
    ])
