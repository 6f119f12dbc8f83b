#!/usr/bin/env python3
"""A scene script's own Debug.LogError fails its scene's check, on real
runs of the built player:

- "Physics" played once passes its check (its log and the scenes' report
  check, sample_run.check_reports), and the driver's record gives its
  scripts' lines the plain type (3);
- played with ORVEL_SAMPLE_SCRIPT_ERROR=main, the scene's gate script logs
  an error at its start, and the check fails on that error alone; with
  =worker the gate logs it from a thread of its own, which the driver's
  record holds too (the engine hands scripts every thread's messages), and
  the check fails the same way;
- the driver's own "Sample failed" reaches the record as an error (type 0)
  when it is asked for a scene the build does not hold.

  sample-script-errors.py <SampleGame build folder>
"""

import sys

import sample_run

ASKED_ERROR = "Physics: the gate logs the error the checks asked for"


def physics_problems(lines):
    module = sample_run.checker("Physics")
    return module.check_log(lines) + sample_run.check_reports(module, lines, "Physics")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    samples = sys.argv[1]
    problems = []

    played = sample_run.run(samples, "Physics")
    lines = played["lines"]
    if played["status"] != 0:
        problems.append("Physics: exit status %s" % played["status"])
    problems += ["Physics as played: " + p for p in physics_problems(lines)]
    if lines.messages is None:
        problems.append("Physics: the driver left no record of the message types")
    else:
        scripted = [kind for kind, text in lines.messages if text.startswith("Physics: ")]
        if not scripted or any(kind != sample_run.LOG_PLAIN for kind in scripted):
            problems.append("Physics: the record gives the scene's own lines the types %s, not all 3" % sorted(set(scripted)))

    for where in ("main", "worker"):
        asked = sample_run.run(samples, "Physics", env={"ORVEL_SAMPLE_SCRIPT_ERROR": where})
        if asked["status"] != 0:
            problems.append("Physics with an error on the %s thread: exit status %s" % (where, asked["status"]))
        found = physics_problems(asked["lines"])
        if found != ["an unexpected error logged: " + ASKED_ERROR]:
            problems.append("Physics with an error on the %s thread: the check found %s" % (where, found))
            lines = asked["lines"]
        recorded = [kind for kind, text in asked["lines"].messages or () if text == ASKED_ERROR]
        if recorded != [sample_run.LOG_ERROR]:
            problems.append("Physics with an error on the %s thread: the record holds it as %s" % (where, recorded))

    missing = sample_run.run(samples, "NoSuchScene")
    failed = [(kind, text) for kind, text in missing["lines"].messages or () if text.startswith("Sample failed: ")]
    if [kind for kind, _ in failed] != [sample_run.LOG_ERROR]:
        problems.append("NoSuchScene: the driver's Debug.LogError is recorded as %s, not one error" % failed)

    if problems:
        print(sample_run.log_tail(lines))
    for problem in problems:
        print("FAIL: " + problem)
    if not problems:
        print("a scene script's own error fails its scene's check")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
