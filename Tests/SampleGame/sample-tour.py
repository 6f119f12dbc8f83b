#!/usr/bin/env python3
"""Plays the sample game's tour with the built player in batch mode
(ORVEL_SAMPLE_SCENE=Tour): every build scene in order, "Main" first, each
with its driver lines, its picture and its frames per second, each checked by
its scene checker (Scenes/check_<scene>.py) on the tour's log and picture.
Prints the frames per second of each scene.

  sample-tour.py <SampleGame build folder>
"""

import os
import sys

import sample_run

# The first scene runs this many frames in the tour test (its reports come every 60).
MAIN_FRAMES = 60
# The tour loads and plays every scene in one run: about half a minute with
# its checks on two busy processors, beyond what one scene's run may take. It
# stays below the test's own limit, so that a hung tour still reports its log.
# The sanitizer trees' players run several times slower: there the limit
# stretches by ORVEL_RUN_TIME_SCALE, up to just below the test's own limit.
TEST_TIMEOUT = 1800
TOUR_TIMEOUT = min(540 * float(os.environ.get("ORVEL_RUN_TIME_SCALE", "1")), TEST_TIMEOUT - 120)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    samples = sys.argv[1]
    scenes = sample_run.build_scenes()
    modules = {scene: sample_run.checker(scene) for scene in scenes}
    env = sample_run.environment_of(modules.values())
    if "thread" in sample_run.sanitizer_tree(samples):
        # The thread sanitizer's lock-order detector keeps at most 64 locks
        # held per thread and stops the process when a 65th is taken. The
        # tour compiles every scene's shaders in llvmpipe, whose LLVM takes
        # locks whose releases the sanitizer never sees (they are left out of
        # its reports by the suppressions), so in one long run the main
        # thread's table fills. The tour alone runs without that detector:
        # races are still reported, and every other case keeps it.
        env["TSAN_OPTIONS"] = (os.environ.get("TSAN_OPTIONS", "") + " detect_deadlocks=0").strip()
    result = sample_run.run(samples, "Tour", frames=MAIN_FRAMES, timeout=TOUR_TIMEOUT, env=env)
    lines = result["lines"]
    problems = []
    if result["status"] == "hang":
        problems.append("the tour did not end within %d s" % TOUR_TIMEOUT)
    elif result["status"] != 0:
        problems.append("exit status %s" % result["status"])
    played = [line for line in lines if line.startswith("Playing scene ")]
    expected = ['Playing scene %d "%s"' % (i, name) for i, name in enumerate(scenes)]
    if played != expected:
        problems.append("scenes played: %s, not %s" % (played, expected))
    table = []
    for scene in scenes:
        module = modules[scene]
        picture = sample_run.capture_of(lines, scene)
        if picture is None:
            problems.append("%s: no capture line" % scene)
        rate = sample_run.frames_per_second(lines, scene)
        if rate is None:
            problems.append("%s: no frames per second" % scene)
        else:
            table.append("%-14s %6d frames %9.4f s %10.1f frames per second" % ((scene,) + rate))
        problems += ["%s: %s" % (scene, p) for p in module.check_log(lines) + sample_run.check_reports(module, lines, scene) +
                     module.check_picture(picture)]
    problems += sample_run.expect_lines(lines, ["Sample done: played %d scene%s" % (len(scenes), "" if len(scenes) == 1 else "s")])
    print("\n".join(table))
    if problems:
        print(sample_run.log_tail(lines, 40))
        # The whole log of a failed tour stays beside the bundles, for what
        # came before the tail (a rare failure is seldom seen twice).
        kept = os.path.join(samples, "tour-failed.log")
        with open(kept, "w") as f:
            f.write("\n".join(lines) + "\n")
        print("the whole log: " + kept)
    for problem in problems:
        print("FAIL: " + problem)
    if not problems:
        print("the tour plays its %d scenes" % len(scenes))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
