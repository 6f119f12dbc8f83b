"""Checks of "Animation"'s script-driven parameter (Scripts/Animation/RigDriver.cs
on "Rig"): "Lift" set in frame 30's update reaches the state machine in that
frame's evaluation, the shoulder then turns with "Raise" (90 degrees a second,
not looping), and the frame-100 capture shows the shoulder's bar pointing up
(its pixels found by their hue, check_animation.looks_like), the rigs inside
its frame."""

import os
import re

import pictures
import sample_run

SHOULDER_LINE = re.compile(r"^Animation: Frame (\d+): shoulder (-?\d+\.\d)$")


def check_lift_log(lines):
    stripped = [line.strip() for line in lines]
    problems = sample_run.expect_lines(stripped, ["Animation: Frame 29: state Rest", "Animation: Frame 30: state Raise"])
    shoulder = {}
    for line in stripped:
        match = SHOULDER_LINE.match(line)
        if match:
            shoulder[int(match.group(1))] = float(match.group(2))
    missing = ["no line \"Animation: Frame %d: shoulder <a>\"" % frame for frame in (40, 50, 100) if frame not in shoulder]
    if missing:
        return problems + missing
    step = shoulder[50] - shoulder[40]
    if abs(step - 18.0) > 0.2:
        problems.append("the shoulder turned %.1f from frame 40 to 50, not 18.0" % step)
    if abs(shoulder[100] - 90.0) > 0.1:
        problems.append("the shoulder holds %.1f on frame 100, not 90.0" % shoulder[100])
    return problems


def shoulder_centroid_height(path):
    """The mean height (from the bottom) of the shoulder bar's pixels, None without any."""
    looks = sample_run.checker("Animation")
    found = pictures.where(path, lambda colour: looks.looks_like(colour, looks.SHOULDER))
    return sum(y for _, y in found) / float(len(found)) if found else None


def check_lift_pictures(path):
    pictures = [sample_run.extra_picture(path, "frame%d" % frame) for frame in (10, 100)]
    missing = ["no capture of frame %d at %s" % (frame, picture)
               for frame, picture in zip((10, 100), pictures) if not picture or not os.path.isfile(picture)]
    if missing:
        return missing
    try:
        early, late = shoulder_centroid_height(pictures[0]), shoulder_centroid_height(pictures[1])
    except (ValueError, IndexError, OSError) as error:
        return ["the frame captures are not readable PNGs: %s" % error]
    problems = sample_run.checker("Animation").check_border(pictures[1], "the capture of frame 100")
    if early is None or late is None:
        return problems + ["no shoulder bar in the capture of frame %d" % (10 if early is None else 100)]
    if late <= early:
        problems.append("the shoulder bar's centroid is at %.1f on frame 100, not above %.1f on frame 10" % (late, early))
    return problems
