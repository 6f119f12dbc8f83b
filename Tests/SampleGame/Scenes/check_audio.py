"""Checks of "Audio": a 440 Hz tone played by "Music Source" into the group
"Music" of the mixer "SampleMixer" (Scenes/AudioScene.cpp), which the script
(Scripts/Audio/AudioScene.cs) moves from its snapshot "Open" to "Muffled" on
its frame 60. The log holds what the script reads through the audio calls
(the output's rate and buffer, the clip, the group and its mixer, the
snapshot's mixer, the exposed volume after the transition, the refused
unknown name with its warning, the stopped source and the DSP clock), the
transition's frame, and none of the mixer's or the audio kit's errors. The picture is the camera's clear colour (nothing else
stands in the scene). What the mix sounds like is player-audio.sh's check,
on the kit's WAV output.

The scene also plays a movie (Scenes/AudioMovie.cpp, Scripts/Audio/AudioMovie.cs)
on a flat box in the middle of the view: its red half is captured at the
script's frame 26, its blue half at frame 76; the movie has ended by frame
126, when the script takes the box away: the scene's own picture is the clear
colour alone. The web camera lines are those of a machine without a camera.
A second movie, in 4:4:4, is refused with the decoder's message naming its
format, does not play, and the scene goes on.

From frame 270 a 3D source at the listener's right (Scenes/AudioSpread.cpp,
Scripts/Audio/AudioSpread.cs) plays the tone, with spread 0 and then 180;
player-audio.sh checks the mix. The microphone recorder logs that there is
no microphone, or the level of its two seconds of recording.

On frame 200 "Surround Source" (Scenes/AudioSurround.cpp,
Scripts/Audio/AudioSurround.cs) plays a 5.1 Vorbis clip; player-audio.sh
checks in the mix that its centre is heard on both sides and its front right
on the right only. No line of the log tells of a call made off the main
thread (loading the movies touches no sound channel)."""

import sample_run

CLEAR = (20, 26, 36)  # (0.08, 0.1, 0.14)
SIZE = (1280, 960)

LINES = [
    "Audio: rate 48000",
    "Audio: buffer 1024",
    "Audio: clip Tone samples 240000 channels 1 frequency 48000",
    "Audio: group Music of SampleMixer",
    "Audio: snapshot mixer SampleMixer",
    "Audio: transition at frame 60",
    "Audio: MusicVolume -10",
    "Audio: SetFloat Nope False",
    "Audio: playing False",
    "Audio: surround clip Surround channels 6 frequency 48000 playing True",
    "Audio: 3D source at the right, spatial blend 1.0 spread 0.0",
    "Audio: 3D source spread 180.0",
    "Audio: 3D source playing False",
]

# The microphone: none here (the tests run without record drivers), or a
# recording of two seconds (player-audio.sh records a WAV file through the
# kit's file driver; a sound server's monitor gives one too).
NO_MICROPHONE = "Audio: no microphone"
RECORDED = "Audio: recorded 2.0 s, rms "

MOVIE_LINES = [
    "Audio: movie duration 2 playing True",
    "Audio: movie playing False",
    "Audio: webcams 0",
    "Audio: webcam no camera available. playing True updated False",
    "Audio: full chroma movie playing False",
]

# The decoder's refusal of the 4:4:4 movie, at its load and at its play.
FULL_CHROMA_REFUSAL = "Theora movie in pixel format 4:4:4 cannot be played: only 4:2:0 movies are supported"

# The movie's two colours after the video tables, and how far the picture may be off.
MOVIE_RED = (254, 0, 0)
MOVIE_BLUE = (0, 0, 255)
MOVIE_TOLERANCE = 12
MOVIE_CENTRE = (640, 480)
CORNERS = [(40, 40), (1240, 920), (40, 920), (1240, 40)]

# The DSP clock at the stop follows the output's real time, except on the
# kit's `wav:` output, where player-audio.sh checks its value: it is left out
# of the comparison of the two runs.
VARYING_LINES = ["Audio: dsp "]

# Lines that tell of a mixer or a sound that did not work.
ERRORS = [
    "Mixer is not initialized",
    "Snapshot name does not exist",
    "FMOD error",
    "Invalid AudioMixerGroup output",
    "Audio: no snapshot",
    "Audio: no mixer group",
    "Audio: no surround clip",
    "Audio: no full chroma movie",
    "may only be called from main thread",
    "Audio: no spread source",
    "did not start",
    "Audio: recording unreadable",
    "(stopped at ",
]


def check_movie_log(lines):
    problems = sample_run.expect_lines(lines, MOVIE_LINES)
    if not any("Cannot find webcam device no camera available." in line for line in lines):
        problems.append("no error for the web camera's fallback name")
    if any("Audio: no movie" in line for line in lines):
        problems.append("the screen's material has no movie")
    if not any(FULL_CHROMA_REFUSAL in line for line in lines):
        problems.append("no refusal of the 4:4:4 movie naming its format")
    return problems


def check_movie_picture(path, suffix, colour):
    """The movie's colour at the box's centre, the clear colour outside it."""
    picture = sample_run.extra_picture(path, suffix)
    label = suffix
    problems = sample_run.check_colours(picture, [("%s: outside the movie" % label, point, CLEAR) for point in CORNERS], SIZE)
    if problems and problems[0].startswith("no picture"):
        return problems
    _, values = sample_run.pixels(picture, [MOVIE_CENTRE])
    if not sample_run.near(colour, values[0], MOVIE_TOLERANCE):
        problems.append("%s: the movie at %s is %s, not %s" % (label, MOVIE_CENTRE, values[0], colour))
    return problems


def check_microphone_log(lines):
    outcomes = [line for line in lines if line == NO_MICROPHONE or line.startswith(RECORDED)]
    if len(outcomes) != 1:
        return ["not one microphone line (%r or %r...): %r" % (NO_MICROPHONE, RECORDED, outcomes)]
    if outcomes[0].startswith(RECORDED) and not any(line.startswith("Audio: microphones ") for line in lines):
        return ["a recording without the microphones listed"]
    return []


def check_log(lines):
    problems = sample_run.expect_lines(lines, LINES)
    problems += check_movie_log(lines)
    problems += check_microphone_log(lines)
    if not any(line.startswith("Audio: dsp ") for line in lines):
        problems.append('no "Audio: dsp" line')
    if not any("Exposed name does not exist: Nope" in line for line in lines):
        problems.append("no warning for the unknown exposed name")
    for error in ERRORS:
        found = [line for line in lines if error in line]
        if found:
            problems.append("error line %r" % found[0])
    return problems


def check_picture(path):
    points = [(40, 40), (640, 480), (1240, 920), (40, 920), (1240, 40)]
    problems = sample_run.check_colours(path, [("clear colour", point, CLEAR) for point in points], SIZE)
    problems += check_movie_picture(path, "movie-red", MOVIE_RED)
    problems += check_movie_picture(path, "movie-blue", MOVIE_BLUE)
    return problems
