#!/usr/bin/env python3
"""The built player ends by itself after the sample's last frame.

Runs the player on the sample game in batch mode to the sample's own quit,
without a graphics device (-nographics) and with it (whose quit also captures
and writes the last frame): each run must log the driver's last line
("Sample done after ..."), end with status 0, and its log must not hold the
scripting runtime's "Waiting on threads to park on joinable thread list timed
out." (its clean-up's wait, which held every quit for 2 s). How long the exit
takes is a figure of the benchmark (scripts/bench.sh --game, "exit"), not a
test.

usage: player-exits.py <folder holding Sample.app>
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

CASES = [
    ("without a graphics device", ["-batchmode", "-nographics"]),
    ("with its graphics device", ["-batchmode"]),
]
LAST_LINE = b"Sample done after"
RUNTIME_WAIT = b"Waiting on threads to park on joinable thread list timed out."


def run_once(player, options):
    """(status, seconds from the last line to the end or None, log)."""
    scratch = tempfile.mkdtemp(prefix="orvel-exit-")
    try:
        env = dict(os.environ, HOME=scratch, TMPDIR=scratch, ORVEL_SAMPLE_FRAMES="60")
        # The thread sanitizer pauses every process for a second as it exits
        # (atexit_sleep_ms): the player's own quit is what is measured here.
        if "TSAN_OPTIONS" in env:
            env["TSAN_OPTIONS"] += " atexit_sleep_ms=0"
        for name in ("ORVEL_SAMPLE_SPINNERS", "ORVEL_SAMPLE_CAPTURES", "ORVEL_SAMPLE_CAPTURE_FACTOR"):
            env.pop(name, None)
        process = subprocess.Popen([player] + options + ["-logFile", "-"], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, env=env)
        log = []
        last = None
        deadline = time.monotonic() + 120
        for line in process.stdout:
            log.append(line)
            if last is None and line.startswith(LAST_LINE):
                last = time.monotonic()
            if time.monotonic() > deadline:
                process.kill()
                break
        process.wait()
        ended = time.monotonic()
        return process.returncode, (ended - last if last is not None else None), b"".join(log)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    player = os.path.join(sys.argv[1], "Sample.app", "Contents", "MacOS", "OrvelPlayer")
    failures = 0
    for name, options in CASES:
        status, seconds, log = run_once(player, options)
        problem = None
        if status != 0:
            problem = "exit status %d" % status
        elif seconds is None:
            problem = "no line \"Sample done after ...\" in the log"
        elif RUNTIME_WAIT in log:
            problem = "the scripting runtime waited for its threads at quit"
        if problem is None:
            print("%s: ended by itself after its last line" % name)
            continue
        print("FAIL %s: %s" % (name, problem))
        sys.stdout.write(log.decode("utf-8", "replace")[-4000:])
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
