#!/usr/bin/env python3
"""Plays one scene of the sample game with the built player in batch mode
(ORVEL_SAMPLE_SCENE=<scene>), twice, each run with a home of its own, and
checks both: status 0, the driver's lines for the scene, its picture, the
scene checker's log and picture checks (Scenes/check_<scene>.py; the second
run's pictures only where they differ from the first's), and the same
"<scene>:" lines in both runs (the scene is deterministic). A case name
runs the checker's extra case instead (CASES in the checker). With
"--script-error <n>" the case's n-th run (1 its first) reads as if one of
the scene's scripts had logged an error with Debug.LogError (the log's text
of a plain line, the error type in the driver's record, as
sample_run.with_script_error makes it): the case passes when its check fails
on that error and on nothing else, which shows that a case of that kind
checks its runs' reports.

  sample-scene.py <SampleGame build folder> <scene> [<case> [--script-error <n>]]
"""

import sys

import sample_run


def pictures_of(lines, scene):
    """The scene's pictures a run's log names: {"Capture of scene ..." line's
    name: path} (its own and each further one)."""
    prefix = "Capture of scene %s" % scene
    found = {}
    for line in lines:
        if line.startswith(prefix) and ": " in line:
            name, path = line.split(": ", 1)
            found[name] = path
    return found


def same_pictures(first, second, scene):
    """Whether two runs' logs name the same pictures with the same bytes."""
    a, b = pictures_of(first, scene), pictures_of(second, scene)
    if a.keys() != b.keys():
        return False
    for name in a:
        try:
            with open(a[name], "rb") as one, open(b[name], "rb") as other:
                if one.read() != other.read():
                    return False
        except OSError:
            return False
    return True


def play_once(samples, scene, module, home=None, check_pictures=None):
    """Problems of one run of the scene, and the run. check_pictures(lines)
    says whether its pictures are checked (always when None)."""
    result = sample_run.run(samples, scene, home=home, env=sample_run.environment_of([module]))
    lines = result["lines"]
    problems = []
    if result["status"] != 0:
        problems.append("exit status %s" % result["status"])
    index = sample_run.build_scenes().index(scene)
    problems += sample_run.expect_lines(lines, ['Playing scene %d "%s"' % (index, scene), "Sample done: played 1 scene"])
    if sample_run.frames_per_second(lines, scene) is None:
        problems.append("no end line with the frames per second")
    picture = sample_run.capture_of(lines, scene)
    if picture is None:
        problems.append("no capture line")
    problems += module.check_log(lines)
    problems += sample_run.check_reports(module, lines, scene)
    if check_pictures is None or check_pictures(lines):
        problems += module.check_picture(picture)
    if any(line.startswith("Sample failed") for line in lines):
        problems.append("the driver failed: " + [line for line in lines if line.startswith("Sample failed")][0])
    return problems, result


def play_with_script_error(samples, scene, module, case, run):
    """The case with its run-th run read with a script's error in it: 0 when
    its check fails on that error alone."""
    text = "%s: an error a script of the scene logged (inserted by the check)" % scene
    reads = []
    read_run = sample_run.read_run

    def read_with_error(log, types):
        lines = read_run(log, types)
        reads.append(log)
        if len(reads) != run:
            return lines
        doctored = sample_run.with_script_error(lines, scene, text)
        if doctored is None:
            print("FAIL: run %d at %s holds no line of a %s script to log the error after" % (run, log, scene))
            sys.exit(1)
        return doctored

    sample_run.read_run = read_with_error
    try:
        problems = module.CASES[case](samples, play_once)
    finally:
        sample_run.read_run = read_run
    found = [p for p in problems if p.endswith("an unexpected error logged: " + text)]
    failures = []
    if len(reads) < run:
        failures.append("the case read %d runs, not %d" % (len(reads), run))
    elif len(found) != 1 or len(problems) != 1:
        failures.append("with a script's error in run %d the case found %s, not that error alone" % (run, problems))
    for failure in failures:
        print("FAIL: " + failure)
    if not failures:
        print("the case %s %s fails on a script's error in its run %d: %s" % (scene, case, run, found[0]))
    return 1 if failures else 0


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    samples, scene = sys.argv[1], sys.argv[2]
    module = sample_run.checker(scene)
    if len(sys.argv) > 5 and sys.argv[4] == "--script-error":
        return play_with_script_error(samples, scene, module, sys.argv[3], int(sys.argv[5]))
    if len(sys.argv) > 3:
        case = sys.argv[3]
        problems = module.CASES[case](samples, play_once)
        label = "%s %s" % (scene, case)
    else:
        label = scene
        first_problems, first = play_once(samples, scene, module)
        # The second run's pictures are checked where they differ from the
        # first's: the same bytes pass the same checks.
        second_problems, second = play_once(samples, scene, module,
                                            check_pictures=lambda lines: not same_pictures(first["lines"], lines, scene))
        problems = first_problems + ["second run: " + p for p in second_problems]
        # A checker may name lines that follow the wall clock (VARYING_LINES,
        # their starts): they are left out of the comparison.
        varying = tuple(getattr(module, "VARYING_LINES", ()))
        a = [line for line in sample_run.scene_lines(first["lines"], scene) if not line.startswith(varying)]
        b = [line for line in sample_run.scene_lines(second["lines"], scene) if not line.startswith(varying)]
        if a != b:
            problems.append("the runs logged different %s lines:\n  %s\n  ---\n  %s" %
                            (scene, "\n  ".join(a), "\n  ".join(b)))
        if problems:
            print(sample_run.log_tail(first["lines"]))
    for problem in problems:
        print("FAIL: " + problem)
    if not problems:
        print("the scene %s plays as it should" % label)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
