"""Checks of "Audio": a 440 Hz tone played by "Music Source" into the group
"Music" of the mixer "SampleMixer" (Scenes/AudioScene.cpp), which the script
(Scripts/Audio/AudioScene.cs) moves from its snapshot "Open" to "Muffled" on
its frame 60. The log holds what the script reads through the audio calls
(the output's rate and buffer, the clip, the group and its mixer, the
snapshot's mixer, the exposed volume after the transition, the refused
unknown name with its warning, the stopped source and the DSP clock), the
transition's frame, and none of the mixer's or the audio kit's errors. The
picture is the camera's level meter (Scripts/Audio/AudioMeter.cs), the
glowing display of a jukebox on a lit flagstone terrace against a brick wall
under a gradient sky: seven green bars, each as high as the loudest level the
listener heard in its stretch of 48 frames, which its log line gives: the open
tone at full height, the muffled one low, none while nothing plays. The
display glows in its own dark colour above the bars; the cabinet's cream
paint and its red arch frame it, the sky shows above, the terrace below. What the mix sounds like is player-audio.sh's check,
on the kit's WAV output.

The scene also plays a movie (Scenes/AudioMovie.cpp, Scripts/Audio/AudioMovie.cs)
on a framed flat box in the middle of the view: its red half is captured at the
script's frame 206, its blue half at frame 256 (after the tone has stopped:
the pictures take real time, which the tone's own clock runs on through);
the movie has ended by frame 306, when the script takes the box away: the
scene's own picture shows the jukebox alone. The web camera lines are those of a machine without a camera.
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

import math
import re

import pictures
import sample_run

# The reports the scene makes on purpose (sample_run.check_reports): a
# snapshot parameter the mixer does not expose, the decoder's refusal of the
# 4:4:4 movie and the web camera's error for a name no camera has.
EXPECTED_REPORTS = ("Exposed name does not exist: Nope",
                    "Theora movie in pixel format 4:4:4 cannot be played: only 4:2:0 movies are supported",
                    "Cannot find webcam device no camera available.")

# The variables the scene's runs add (sample_run.run): the kit's
# non-real-time output, which mixes one block each frame, so that the meter's
# stretches hold the same blocks on every run whatever the machine's load,
# and no frame waits for the mix (Scripts/Audio/AudioScene.cs). The sound
# device's cases (CASES) play in real time.
ENVIRONMENT = {"ORVEL_AUDIO_OUTPUT": "nrt"}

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
    "Audio: full chroma movie playing False",
]

# The web cameras: none on a test machine, where the texture falls back to
# its placeholder name; a machine with a camera lists it and plays it.
WEBCAMS = re.compile(r"^Audio: webcams (\d+)$")
NO_WEBCAM_LINE = "Audio: webcam no camera available. playing True updated False"
WEBCAM_PLAYING = re.compile(r"^Audio: webcam .+ playing True updated (True|False)$")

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
    counts = [int(m.group(1)) for m in (WEBCAMS.match(line) for line in lines) if m]
    if len(counts) != 1:
        problems.append("%d lines of the web cameras' count, want 1" % len(counts))
    elif counts[0] == 0:
        problems += sample_run.expect_lines(lines, [NO_WEBCAM_LINE])
        if not any("Cannot find webcam device no camera available." in line for line in lines):
            problems.append("no error for the web camera's fallback name")
    elif not any(WEBCAM_PLAYING.match(line) for line in lines):
        problems.append("%d web cameras listed, but none is playing" % counts[0])
    if any("Audio: no movie" in line for line in lines):
        problems.append("the screen's material has no movie")
    if not any(FULL_CHROMA_REFUSAL in line for line in lines):
        problems.append("no refusal of the 4:4:4 movie naming its format")
    return problems


def check_movie_picture(path, suffix, colour):
    """The movie's colour at the box's centre; the sky at the top corners and
    the terrace at the bottom ones, outside the movie."""
    picture = sample_run.extra_picture(path, suffix)
    label = suffix
    problems = sample_run.check_colours(picture, [], SIZE)
    if problems:
        return ["%s: %s" % (label, p) for p in problems]
    _, values = sample_run.pixels(picture, [MOVIE_CENTRE] + CORNERS)
    if not sample_run.near(colour, values[0], MOVIE_TOLERANCE):
        problems.append("%s: the movie at %s is %s, not %s" % (label, MOVIE_CENTRE, values[0], colour))
    for point, value in zip(CORNERS, values[1:]):
        look = sky if point[1] > SIZE[1] // 2 else stone
        if sample_run.near(colour, value, MOVIE_TOLERANCE):
            problems.append("%s: outside the movie, %s is the movie's %s" % (label, point, value))
        problems += looks_problems(picture, [("%s: outside the movie" % label, point, look)])
    return problems


def looks_problems(path, looks):
    """Problems of (name, point, look) where the mean colour of the patch
    round point (textures mix light and dark texels) is not of look's kind."""
    problems = []
    for name, point, look in looks:
        value = tuple(int(round(c)) for c in pictures.mean(path, pictures.around(point, 12), step=3))
        if not look(value):
            problems.append("%s at %s is %s on average, not %s" % (name, point, value, look.__name__))
    return problems


def check_microphone_log(lines):
    outcomes = [line for line in lines if line == NO_MICROPHONE or line.startswith(RECORDED)]
    if len(outcomes) != 1:
        return ["not one microphone line (%r or %r...): %r" % (NO_MICROPHONE, RECORDED, outcomes)]
    if outcomes[0].startswith(RECORDED) and not any(line.startswith("Audio: microphones ") for line in lines):
        return ["a recording without the microphones listed"]
    return []


def check_log(lines, on_device=False):
    problems = sample_run.expect_lines(lines, LINES)
    problems += check_meter_log(lines, on_device)
    # The bars against the levels: the log names the picture.
    problems += check_meter_picture(sample_run.capture_of(lines, "Audio"), lines)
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


# The level meter of AudioScene.cpp: the camera, the bars' places (their
# front faces), the height of a level of 1, and the segments a bar lights
# whole (Scripts/Audio/AudioMeter.cs); the display they stand on, its glow,
# and the jukebox round it (its face at z 1.4, 5 wide, the arch's front at
# 1.35 round its top at 4.2), the brick wall behind at 3.2.
EYE = (0.0, 2.2, -6.0)
METER_BASE, METER_FRONT, METER_STEP, FULL_HEIGHT = 1.4, 1.25, 0.6, 6.0
METER_SEGMENTS = 50
DISPLAY_FRONT = 1.35
DISPLAY = (10, 13, 18)  # (0.04, 0.05, 0.07)
METER = re.compile(r"^Audio: meter((?: \d+){7})$")


def meter_levels(lines):
    found = [m for m in map(METER.match, lines) if m]
    return [int(v) for v in found[-1].group(1).split()] if found else None


def check_meter_log(lines, on_device=False):
    """The levels in thousandths: the tone of amplitude 0.5 (root mean square
    0.354) in the first two stretches, open; low once muffled (10 dB down and
    its 440 Hz cut by the 220 Hz low-pass); silence in the sixth (frames 240
    to 287: the source stopped at 180, the surround clip over, the spread's
    from 270 not begun). On a sound device the mix runs in real time and the
    listener's output lags the frames by the device's start: there the meter
    only has to hear the tone in some stretch."""
    levels = meter_levels(lines)
    if levels is None:
        return ['no "Audio: meter" line of seven levels']
    if on_device:
        return [] if max(levels) >= 100 else ["the meter heard nothing on the device: %r" % levels]
    problems = []
    if not all(330 <= level <= 380 for level in levels[:2]):
        problems.append("the open tone's bars are %r, not within 330..380" % levels[:2])
    if not all(level <= 80 for level in levels[2:4]):
        problems.append("the muffled tone's bars are %r, not at most 80" % levels[2:4])
    if levels[5] > 5:
        problems.append("the silent stretch's bar is %d, not at most 5" % levels[5])
    return problems


def green(rgb):
    return pictures.hue_near(rgb, 125, spread=20, saturation=0.5, value=0.5)


def check_meter_picture(path, lines):
    """Each bar's green column tops out at the last whole segment its logged
    level fills (its top face, seen from above, adds up to a dozen pixels)."""
    levels = meter_levels(lines)
    if levels is None or not path:
        return []
    problems = []
    for i, level in enumerate(levels):
        x = (i - 3) * METER_STEP
        base = pictures.pixel((x, METER_BASE, METER_FRONT), EYE)
        lit = math.floor(level / 1000.0 * METER_SEGMENTS) / METER_SEGMENTS
        top = pictures.pixel((x, METER_BASE + max(0.02, lit * FULL_HEIGHT), METER_FRONT), EYE)
        box, hits = pictures.bounds(path, green, (base[0] - 8, base[1] - 6, base[0] + 8, 959), step=1)
        height = 0 if box is None else box[3] - base[1]
        if not -4 <= height - (top[1] - base[1]) <= 14:
            problems.append("meter bar %d: %d pixels high, not %d for level %d" % (i + 1, height, top[1] - base[1], level))
    return problems


def sky(rgb):
    """The gradient sky: blue the largest channel, bright."""
    r, g, b = rgb
    return b > r and b > g and b >= 120


def stone(rgb):
    """The lit flagstones: grey, neither dark nor saturated."""
    _, s, v = pictures.hsv(rgb)
    return s <= 0.25 and v >= 0.15


def cream(rgb):
    return pictures.hue_near(rgb, 40, spread=20, saturation=0.15, value=0.35)


def arch_red(rgb):
    return pictures.hue_near(rgb, 5, spread=15, saturation=0.5, value=0.2)


def bricks(rgb):
    return sample_run.is_warm(rgb)


def check_picture(path):
    """The jukebox in its setting round the meter: the sky above, the
    terrace below, the wall beside, the cabinet's cream either side of the
    display and its red arch over it, the display's own glow between the
    bars, and the bars' green on the display (their heights against the log
    are check_meter_picture's)."""
    problems = sample_run.check_colours(path, [], SIZE)
    if problems:
        return problems
    looks = [("the sky at the top left", (40, 920), sky), ("the sky at the top right", (1240, 920), sky),
             ("the terrace at the bottom left", (40, 40), stone), ("the terrace at the bottom right", (1240, 40), stone),
             ("the wall left of the jukebox", pictures.pixel((-4.0, 1.0, 3.2), EYE), bricks),
             ("the wall right of the jukebox", pictures.pixel((4.0, 2.5, 3.2), EYE), bricks),
             ("the cabinet left of the display", pictures.pixel((-2.35, 2.5, 1.4), EYE), cream),
             ("the cabinet right of the display", pictures.pixel((2.35, 2.5, 1.4), EYE), cream),
             ("the arch above the display", pictures.pixel((0.0, 4.3, 1.35), EYE), arch_red)]
    problems += looks_problems(path, looks)
    # Between the bars, above the tallest of them, the display shows its glow.
    gaps = [("the display between bars %d and %d" % (i + 1, i + 2),
             pictures.pixel(((i - 2.5) * METER_STEP, 3.7, DISPLAY_FRONT), EYE), DISPLAY) for i in range(6)]
    problems += sample_run.check_colours(path, gaps, SIZE)
    left = pictures.pixel((-2.2, METER_BASE, METER_FRONT), EYE)
    right = pictures.pixel((2.2, METER_BASE + 2.3, METER_FRONT), EYE)
    problems += pictures.expect_area(path, "the meter's bars", green, left + right, 8000)
    problems += check_movie_picture(path, "movie-red", MOVIE_RED)
    problems += check_movie_picture(path, "movie-blue", MOVIE_BLUE)
    return problems


# ---- on a sound device ------------------------------------------------------------------
# The player plays the scene through ALSA's default device (its default
# output, with no audio variable set), led to a PulseAudio server of the
# check's own (Platform/FMOD/Tests/pulse_server.py) with a null sink, whose
# monitor parec records (and which is also the player's microphone).

import os
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Platform", "FMOD", "Tests"))
import pulse_server  # noqa: E402

RATE = 48000
BLOCK = 1024
TONE_RMS = 0.5 / math.sqrt(2.0)
LOUD = 0.3  # a block this loud on one side holds the whole tone there (0.354)
LOST_LINE = "The audio output device stopped working"
# What the kit's line says it switched to when the device is lost.
SWITCHED_TO = "the output is now FMOD_OUTPUTTYPE_NOSOUND"


def device_env(server):
    """The player's environment against the server: no audio variable, so that it takes its defaults."""
    return {"XDG_RUNTIME_DIR": server.env["XDG_RUNTIME_DIR"], "PULSE_CLIENTCONFIG": server.env["PULSE_CLIENTCONFIG"],
            "ORVEL_AUDIO_OUTPUT": None, "ORVEL_AUDIO_INPUT": None, "PULSE_SERVER": None, "DISPLAY": None}


def read_raw(path):
    """Interleaved stereo floats of a raw 16-bit little-endian file."""
    with open(path, "rb") as f:
        data = f.read()
    count = len(data) // 4 * 2
    return [v / 32768.0 for v in struct.unpack("<%dh" % count, data[:count * 2])]


def channel_rms(samples, first, last, channel):
    values = samples[first * 2 + channel:last * 2:2]
    return math.sqrt(sum(v * v for v in values) / len(values)) if values else 0.0


def share_at(values, frequency):
    """The energy at frequency as a share of the whole (Goertzel)."""
    w = 2.0 * math.pi * frequency / RATE
    coefficient = 2.0 * math.cos(w)
    s1 = s2 = total = 0.0
    for x in values:
        s1, s2 = x + coefficient * s1 - s2, s1
        total += x * x
    power = s1 * s1 + s2 * s2 - coefficient * s1 * s2
    return 2.0 * power / (len(values) * total) if total > 0 else 0.0


def block_levels(samples, channel):
    frames = len(samples) // 2
    return [channel_rms(samples, b * BLOCK, (b + 1) * BLOCK, channel) for b in range(frames // BLOCK)]


def tone_problems(samples):
    """The tone of the 3D source at the listener's right, the last loud
    stretch on the right, found in the recording itself (never at an offset
    from the start; a sound server may hold the first second or two of a new
    stream): over the middle of its first half (spread 0) the tone at its
    level on the right and nothing on the left, over the middle of its second
    half (spread 180) the tone at its level on both sides."""
    left, right = block_levels(samples, 0), block_levels(samples, 1)
    loud = [b for b, level in enumerate(right) if level > LOUD]
    if not loud:
        return ["the sink's monitor heard nothing as loud as the tone (%d blocks, loudest %.3f)" %
                (len(right), max(right, default=0.0))]
    last = loud[-1]
    first = last
    while first > 0 and right[first - 1] > LOUD:
        first -= 1
    count = last + 1 - first
    print("the 3D source is loud on the right over blocks %d to %d of %d (%.2f s)" % (first, last, len(right), count * BLOCK / RATE))
    if not 0.8 < count * BLOCK / RATE < 1.6:
        return ["the 3D source is heard for %.2f s, not the 1.2 s it plays" % (count * BLOCK / RATE)]
    problems = []
    for name, (begin, end), heard_left in (("spread 0", (first + count // 8, first + 3 * count // 8), False),
                                           ("spread 180", (first + 5 * count // 8, first + 7 * count // 8), True)):
        levels = [channel_rms(samples, begin * BLOCK, end * BLOCK, c) for c in range(2)]
        print("%s: RMS %.4f left, %.4f right" % (name, levels[0], levels[1]))
        if abs(levels[1] - TONE_RMS) > 0.1 * TONE_RMS:
            problems.append("%s: the tone's RMS on the right is %.4f, not %.4f within 10 %%" % (name, levels[1], TONE_RMS))
        if heard_left and abs(levels[0] - TONE_RMS) > 0.1 * TONE_RMS:
            problems.append("%s: the tone's RMS on the left is %.4f, not %.4f within 10 %%" % (name, levels[0], TONE_RMS))
        if not heard_left and levels[0] > 0.01:
            problems.append("%s: the source at the right is heard on the left (RMS %.4f)" % (name, levels[0]))
        share = share_at(samples[begin * BLOCK * 2 + 1:end * BLOCK * 2:2], 440.0)
        if share < 0.9:
            problems.append("%s: the right holds %.0f %% of its energy at 440 Hz, not 90 %%" % (name, 100 * share))
    return problems


def recorded_level(lines):
    line = next((line for line in lines if line.startswith(RECORDED)), None)
    return float(line[len(RECORDED):].split()[0]) if line else None


def device(samples, play_once):
    """The scene heard through the sound server: its log as usual (with the
    server's monitor as microphone), and the tone at its level."""
    if not pulse_server.available():
        print("PulseAudio is not installed: skipped")
        sys.exit(77)
    problems = []
    with pulse_server.PulseServer() as server:
        raw = os.path.join(server.scratch, "monitor.raw")
        started = time.monotonic()
        recorder = server.record(raw)
        result = sample_run.run(samples, "Audio", env=device_env(server))
        # The recording is read once it reaches the player's end: the monitor
        # hands its samples on late, the later the busier the machine.
        if not server.wait_recorded(raw, time.monotonic() - started):
            problems.append("the sink's monitor did not reach the player's end within 30 s")
        server.stop_recording(recorder)
        lines = result["lines"]
        if result["status"] != 0:
            problems.append("exit status %s" % result["status"])
        problems += sample_run.expect_lines(lines, ["Sample done: played 1 scene"])
        problems += check_log(lines, on_device=True)
        problems += sample_run.unexpected_reports(lines, "Audio", EXPECTED_REPORTS)
        if any(LOST_LINE in line for line in lines):
            problems.append("the device was lost: " + next(line for line in lines if LOST_LINE in line))
        if any(line.startswith("ALSA lib") for line in lines):
            problems.append("ALSA's own lines reached the log")
        level = recorded_level(lines)
        if level is None or not 0.01 < level < 0.5:
            problems.append("the recording through the monitor (the scene's own sound) has RMS %s" % level)
        problems += tone_problems(read_raw(raw))
    if problems:
        print(sample_run.log_tail(lines))
    return problems


def device_lost(samples, play_once):
    """The sound server killed while the scene plays: one line naming the no-sound output the kit switched to, and
    the scene plays on to its end."""
    if not pulse_server.available():
        print("PulseAudio is not installed: skipped")
        sys.exit(77)
    problems = []
    with pulse_server.PulseServer() as server:
        home = sample_run.tempfile.mkdtemp(prefix="orvel-sample-home-")
        sample_run._HOMES.append(home)
        log = os.path.join(home, "player-0.log")
        killed = threading.Event()

        def kill_once_playing():
            # Once the scene has started its recording (frame 1), the tone plays.
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                if os.path.exists(log):
                    with open(log, errors="replace") as f:
                        if any(line.startswith(("Audio: microphones", NO_MICROPHONE)) for line in f.read().splitlines()):
                            time.sleep(0.5)
                            server.kill()
                            killed.set()
                            return
                time.sleep(0.05)

        watcher = threading.Thread(target=kill_once_playing)
        watcher.start()
        result = sample_run.run(samples, "Audio", home=home, env=device_env(server))
        watcher.join()
        lines = result["lines"]
        if not killed.is_set():
            problems.append("the scene never started its microphone: the server was not killed")
        if result["status"] != 0:
            problems.append("exit status %s" % result["status"])
        problems += sample_run.expect_lines(lines, ["Sample done: played 1 scene"] + LINES)
        problems += sample_run.unexpected_reports(lines, "Audio", EXPECTED_REPORTS)
        lost = [line for line in lines if LOST_LINE in line]
        if len(lost) != 1:
            problems.append("%d lines tell of the lost device, not one" % len(lost))
        elif SWITCHED_TO not in lost[0]:
            problems.append("the lost device's line does not name the no-sound output it switched to: " + lost[0])
        if any(line.startswith("ALSA lib") for line in lines):
            problems.append("ALSA's own lines reached the log")
    if problems:
        print(sample_run.log_tail(lines))
    return problems


CASES = {"Device": device, "DeviceLost": device_lost}
