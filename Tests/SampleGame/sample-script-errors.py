#!/usr/bin/env python3
"""A scene script's own Debug.LogError fails its scene's check, on the files
of real runs of the built player:

- "Physics" played once passes its check (its log and the scenes' report
  check, sample_run.check_reports), and the driver's record gives its
  scripts' lines the plain type (3);
- the same run's files with an error that a Physics script logs as
  PhysicsGate.cs does (the log's text of a plain line, the error type in the
  record) fail the Physics check, naming it;
- a real Debug.LogError reaches the record as an error (type 0): the driver's
  own "Sample failed" when it is asked for a scene the build does not hold.

  sample-script-errors.py <SampleGame build folder>
"""

import sys

import sample_run

GATE_ERROR = "Physics: the gate finds no box to shove"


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
        doctored = sample_run.with_script_error(lines, "Physics", GATE_ERROR)
        if doctored is None:
            problems.append("Physics: no script line that names no source file in the log")
        else:
            found = physics_problems(doctored)
            if found != ["an unexpected error logged: " + GATE_ERROR]:
                problems.append("Physics with a script's error: the check found %s" % found)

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
