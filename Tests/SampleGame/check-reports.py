#!/usr/bin/env python3
"""The scenes' report check (sample_run.check_reports) on one run that a
case played by itself: every report of the engine and every error,
assertion or exception the driver recorded in the scene's part of the run
fails it, but for the texts the scene's checker expects (EXPECTED_REPORTS)
and the further texts given.

  check-reports.py <scene> <log> <message record> [<expected text>...]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sample_run  # noqa: E402


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    scene, log, record = sys.argv[1:4]
    lines = sample_run.read_run(log, record)
    module = sample_run.checker(scene)
    expected = tuple(getattr(module, "EXPECTED_REPORTS", ())) + tuple(sys.argv[4:])
    problems = sample_run.unexpected_reports(lines, scene, expected)
    for problem in problems:
        print("FAIL: %s: %s" % (scene, problem))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
