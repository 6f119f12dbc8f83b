"""Checks of "Audio": a 440 Hz tone played by "Music Source" into the group
"Music" of the mixer "SampleMixer" (Scenes/AudioScene.cpp), which the script
(Scripts/Audio/AudioScene.cs) moves from its snapshot "Open" to "Muffled" on
its frame 60. The log holds the snapshot's mixer, found through the script
calls of the snapshot, the transition's frame, and none of the mixer's or the
audio kit's errors. The picture is the camera's clear colour (nothing else
stands in the scene). What the mix sounds like is player-audio.sh's check,
on the kit's WAV output."""

import sample_run

CLEAR = (20, 26, 36)  # (0.08, 0.1, 0.14)
SIZE = (1280, 960)

LINES = [
    "Audio: snapshot mixer SampleMixer",
    "Audio: transition at frame 60",
]

# Lines that tell of a mixer or a sound that did not work.
ERRORS = [
    "Mixer is not initialized",
    "Snapshot name does not exist",
    "FMOD error",
    "Invalid AudioMixerGroup output",
    "Audio: no snapshot",
]


def check_log(lines):
    problems = sample_run.expect_lines(lines, LINES)
    for error in ERRORS:
        found = [line for line in lines if error in line]
        if found:
            problems.append("error line %r" % found[0])
    return problems


def check_picture(path):
    points = [(40, 40), (640, 480), (1240, 920), (40, 920), (1240, 40)]
    return sample_run.check_colours(path, [("clear colour", point, CLEAR) for point in points], SIZE)
