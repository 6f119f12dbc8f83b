#!/usr/bin/env python3
"""A batch player ended by SIGTERM (or SIGINT) quits as the game's own quit does.

Runs the built player on the sample game in batch mode for far more frames
than the case lasts, waits until it has played a while (its frame report of
frame 120), and sends the signal. The player must end its frame and quit
through its passes: status 0 within 20 s, the sample's quit message
("Sample quitting after N frames: frames played saved"), and the player
preference the sample sets there ("Sample.FramesPlayed" = N) written to the
preferences file by the quit. A second signal sent right after the first
ends the process at once (by that signal) or lets the quit finish; it never
hangs it.

usage: player-terminated.py <folder holding Sample.app>
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

PREFS_NAME = "com.orvelsamples.samplegame.json"
PLAYED_A_WHILE = re.compile(r"^Frame 120 \(frame count")
QUIT_LINE = re.compile(r"^Sample quitting after (\d+) frames: frames played saved$")


def run(player, signals):
    """Plays until frame 120, sends the signals, waits. (status, log lines, home)."""
    home = tempfile.mkdtemp(prefix="orvel-terminated-")
    env = dict(os.environ, HOME=home, TMPDIR=home, ORVEL_SAMPLE_FRAMES="1000000")
    for name in ("ORVEL_SAMPLE_SCENE", "ORVEL_SAMPLE_SPINNERS", "ORVEL_SAMPLE_CAPTURES",
                 "ORVEL_SAMPLE_CAPTURE_FACTOR", "ORVEL_LOG_FILE"):
        env.pop(name, None)
    process = subprocess.Popen([player, "-batchmode", "-nographics", "-logFile", "-"], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env)
    killer = threading.Timer(120, process.kill)
    killer.start()
    lines = []
    sent = False
    for raw in process.stdout:
        line = raw.decode(errors="replace").rstrip("\n")
        lines.append(line)
        if not sent and PLAYED_A_WHILE.match(line):
            sent = True
            for number in signals:
                process.send_signal(number)
            killer.cancel()
            killer = threading.Timer(20, process.kill)
            killer.start()
    process.wait()
    killer.cancel()
    return process.returncode, lines, home, sent


def stored_frames(home):
    try:
        with open(os.path.join(home, "Library", "Preferences", PREFS_NAME)) as f:
            return json.load(f).get("Sample.FramesPlayed")
    except (OSError, ValueError):
        return None


def check_quit(name, status, lines, home, sent):
    problems = []
    if not sent:
        problems.append("the player never reported frame 120")
        return problems
    if status != 0:
        problems.append("exit status %s, not 0" % status)
    quits = [QUIT_LINE.match(line) for line in lines if QUIT_LINE.match(line)]
    if len(quits) != 1:
        problems.append("%d quit messages in the log, not 1" % len(quits))
    else:
        frames = int(quits[0].group(1))
        if frames < 120:
            problems.append("quit after %d frames, before the signal" % frames)
        stored = stored_frames(home)
        if stored is None or int(stored) != frames:
            problems.append("preference Sample.FramesPlayed is %s, not %d" % (stored, frames))
    if not any(line == "A terminating signal asked the player to quit." for line in lines):
        problems.append("no line saying the signal asked for the quit")
    return ["%s: %s" % (name, p) for p in problems]


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    player = os.path.join(sys.argv[1], "Sample.app", "Contents", "MacOS", "OrvelPlayer")
    problems = []
    homes = []
    try:
        for name, number in (("SIGTERM", signal.SIGTERM), ("SIGINT", signal.SIGINT)):
            status, lines, home, sent = run(player, [number])
            homes.append(home)
            problems += check_quit(name, status, lines, home, sent)
            if not problems:
                print("%s: quit with status 0 after frame %s, preference saved" % (name, stored_frames(home)))
        # Two signals at once: the second ends the quit at once or comes too late to; no hang either way.
        status, lines, home, sent = run(player, [signal.SIGTERM, signal.SIGTERM])
        homes.append(home)
        if not sent:
            problems.append("two signals: the player never reported frame 120")
        elif status not in (0, -signal.SIGTERM):
            problems.append("two signals: exit status %s, neither 0 nor killed by SIGTERM" % status)
        else:
            print("two signals: %s" % ("killed by the second" if status != 0 else "the quit finished first"))
    finally:
        for home in homes:
            shutil.rmtree(home, ignore_errors=True)
    for problem in problems:
        print("FAIL " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
