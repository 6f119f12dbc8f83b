#!/usr/bin/env python3
"""Asks the built sample player for a scene its build does not hold
(ORVEL_SAMPLE_SCENE=NoSuchScene): the scene manager's error names it in the
log, the driver says it failed, and the player quits with status 1 by itself.

  sample-missing.py <SampleGame build folder>
"""

import sys

import sample_run


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    result = sample_run.run(sys.argv[1], "NoSuchScene")
    lines = result["lines"]
    problems = []
    if result["status"] != 1:
        problems.append("exit status %s, not 1" % result["status"])
    problems += sample_run.expect_lines(lines, [
        "Scene 'NoSuchScene' (-1) couldn't be loaded because it has not been added to the build settings or the "
        "AssetBundle has not been loaded.",
        "To add a scene to the build settings use the menu File->Build Settings...",
        'Sample failed: the scene "NoSuchScene" could not be loaded',
    ])
    if any(line.startswith("Playing scene") for line in lines):
        problems.append("a scene was played")
    if problems:
        print(sample_run.log_tail(lines))
    for problem in problems:
        print("FAIL: " + problem)
    if not problems:
        print("an unknown scene ends the player with status 1")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
