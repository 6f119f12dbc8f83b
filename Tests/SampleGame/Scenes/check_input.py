"""Checks of "Input" (Scenes/InputScene.cpp, Scripts/Input/InputBox.cs): a
box under the camera hears the mouse through the player's mouse events.

In batch mode no pointer reaches the player: the box logs that it is ready
and ends after a few frames with no pointer event heard, and the picture
shows it blue (the mouse lies over no collider, so nothing is sent). The box
is lit by the sun over a grass field under a gradient sky: its front face
(facing -z) takes the sun's (1, 0.96, 0.88) at the cosine 0.557 and the
ambient (0.25, 0.26, 0.29) (Scenes/SceneLook.cpp); the grass shows at the
bottom left, the sky at the top right.

Extra case "Windowed": the scene in a 640 x 480 window under a private Xvfb;
the real pointer is moved onto the box, pressed, released and moved off it
with xdotool, and the log holds "Input: enter", "Input: down", "Input: up"
and "Input: exit" in that order, the exception that the box's other script
throws from its OnMouseDown, and the end with the box red; the window's
picture shows it red.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import sample_run

# The light the box's front face takes in each channel.
FRONT_LIGHT = (0.807, 0.795, 0.780)


def lit(colour):
    return tuple(int(round(255 * c * k)) for c, k in zip(colour, FRONT_LIGHT))


BLUE = lit((0.2, 0.4, 0.9))
RED = lit((0.9, 0.2, 0.2))
READY = "Input: ready, the box is blue"
EVENTS = ["Input: enter", "Input: down", "Input: up", "Input: exit"]
THROWN = "InvalidOperationException: the thrower refuses the click"
WINDOW_SIZE = (640, 480)
# Seconds the windowed scene waits for the pointer before it ends without it.
WAIT = 60


def events(lines):
    return [line for line in lines if line in EVENTS]


def check_log(lines):
    problems = sample_run.expect_lines(lines, [READY, "Input: done after 0 pointer events, the box is blue"])
    if events(lines):
        problems.append("pointer events in batch mode: %s" % events(lines))
    return problems


def picture_problems(path, size, box):
    width, height = size
    problems = sample_run.check_colours(path, [
        ("the box at the centre", (width // 2, height // 2), box),
        ("the box left of the centre", (width // 2 - width // 20, height // 2), box),
    ], size)
    if problems:
        return problems
    _, (grass, sky) = sample_run.pixels(path, [(4, 4), (width - 5, height - 5)])
    if not (grass[1] > grass[0] and grass[1] > grass[2]):
        problems.append("the bottom left is %s, not the grass's green" % (grass,))
    if not (sky[2] > sky[0] and sky[2] > sky[1] and sky[2] > box[2] + 10):
        problems.append("the top right is %s, not the sky's blue" % (sky,))
    return problems


def check_picture(path):
    return picture_problems(path, (1280, 960), BLUE)


def wait_for_line(log, line, seconds=30):
    """Whether the log holds line within seconds."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if os.path.exists(log):
            with open(log, errors="replace") as f:
                if line in f.read().splitlines():
                    return True
        time.sleep(0.1)
    return False


def windowed(samples, play_once):
    """The pointer moved, pressed, released and moved away by xdotool."""
    for tool in ("/usr/bin/Xvfb", "/usr/bin/xdotool"):
        if not os.path.exists(tool):
            print("no %s: skipped" % tool)
            sys.exit(77)
    home = tempfile.mkdtemp(prefix="orvel-sample-home-")
    sample_run._HOMES.append(home)
    captures = os.path.join(home, "captures")
    os.makedirs(captures)
    log = os.path.join(home, "player.log")
    types = os.path.join(home, "player.messages")
    problems = []
    with sample_run.PrivateDisplay() as display:
        if display is None:
            print("Xvfb did not start: skipped")
            sys.exit(77)
        environment = dict(os.environ, DISPLAY=display, HOME=home, TMPDIR=home, ORVEL_SAMPLE_CAPTURES=captures,
                           ORVEL_SAMPLE_SCENE="Input", ORVEL_SAMPLE_CAPTURE_FACTOR="1",
                           ORVEL_SAMPLE_INPUT_SECONDS=str(WAIT), ORVEL_SAMPLE_MESSAGE_TYPES=types)
        for key in ("ORVEL_SAMPLE_FRAMES", "ORVEL_SAMPLE_SPINNERS", "ORVEL_LOG_FILE"):
            environment.pop(key, None)

        def xdotool(*arguments):
            return subprocess.run(["xdotool"] + list(arguments), env=environment, capture_output=True, text=True,
                                  timeout=30)

        # The pointer starts off the window, which opens at the top middle of the screen.
        xdotool("mousemove", "0", "1000")
        player = os.path.join(samples, "Sample.app", "Contents", "MacOS", "OrvelPlayer")
        process = subprocess.Popen([player, "-screen-fullscreen", "0", "-screen-width", str(WINDOW_SIZE[0]),
                                    "-screen-height", str(WINDOW_SIZE[1]), "-logFile", log], env=environment,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if not wait_for_line(log, READY):
                problems.append("no line %r" % READY)
            else:
                found = xdotool("search", "--sync", "--onlyvisible", "--name", "^Sample Game$")
                window = found.stdout.split()[0] if found.returncode == 0 and found.stdout.split() else None
                if window is None:
                    problems.append("no window titled \"Sample Game\"")
                else:
                    # Onto the box at the window's centre, a press, a release, then off the box.
                    steps = [(["mousemove", "--window", window, str(WINDOW_SIZE[0] // 2), str(WINDOW_SIZE[1] // 2)],
                              EVENTS[0]),
                             (["mousedown", "1"], EVENTS[1]),
                             (["mouseup", "1"], EVENTS[2]),
                             (["mousemove", "--window", window, "8", "8"], EVENTS[3])]
                    for arguments, line in steps:
                        xdotool(*arguments)
                        if not wait_for_line(log, line, 15):
                            problems.append("no line %r after xdotool %s" % (line, " ".join(arguments)))
                            break
            status = process.wait(timeout=WAIT + 60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            status = "hang"
    if status != 0:
        problems.append("exit status %s" % status)
    lines = sample_run.read_run(log, types)
    if events(lines) != EVENTS:
        problems.append("the pointer events were %s, not %s" % (events(lines), EVENTS))
    problems += sample_run.expect_lines(lines, ['Playing scene %d "Input"' % sample_run.build_scenes().index("Input"),
                                                "Input: done after 4 pointer events, the box is red",
                                                "Sample done: played 1 scene"])
    if not any(line.startswith(THROWN) for line in lines):
        problems.append("no line of the thrower's exception")
    # The thrower's exception is the one report the click makes on purpose.
    problems += sample_run.unexpected_reports(lines, "Input", (THROWN,))
    problems += picture_problems(sample_run.capture_of(lines, "Input"), WINDOW_SIZE, RED)
    if problems:
        print(sample_run.log_tail(lines))
    return problems


CASES = {"Windowed": windowed}
