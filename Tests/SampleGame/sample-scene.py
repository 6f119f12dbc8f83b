#!/usr/bin/env python3
"""Plays one scene of the sample game with the built player in batch mode
(ORVEL_SAMPLE_SCENE=<scene>), twice, each run with a home of its own, and
checks both: status 0, the driver's lines for the scene, its picture, the
scene checker's log and picture checks (Scenes/check_<scene>.py; the second
run's pictures only where they differ from the first's), and the same
"<scene>:" lines in both runs (the scene is deterministic). A case name
runs the checker's extra case instead (CASES in the checker).

  sample-scene.py <SampleGame build folder> <scene> [<case>]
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


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    samples, scene = sys.argv[1], sys.argv[2]
    module = sample_run.checker(scene)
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
