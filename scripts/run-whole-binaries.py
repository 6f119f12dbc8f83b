#!/usr/bin/env python3
"""Runs every GoogleTest executable of a build tree whole, in one process.

CTest starts one process per test, so state that one test leaves behind (a
live object, an installed hook, a preference) never reaches the next there.
This pass runs each test executable once with all its tests, shuffled with one
seed, and checks that every test CTest knows of ran and passed: a program that
exits 0 partway through fails too (GoogleTest writes its report only at the
end, and the report must list every test).

The executables and how to start them come from CTest's own registration
(`ctest --show-only=json-v1`): an executable whose tests were discovered from
it (one test per `--gtest_filter=<name>`) is run whole from the same working
folder and with the same environment. Every other registered program is
skipped with the reason printed: fuzz replays and seed writers that take a
corpus folder, scripts, and programs CTest runs whole already.

Each run gets an empty temporary folder of its own as TMPDIR (unless CTest
gives the program one), and fails when anything is left in it at the end: a
test removes what it made there, its death tests' children included.

`--repeat N` starts N fresh processes per program, one seed each;
`--gtest-repeat N` runs every program's tests N times within its one process
(GoogleTest's `--gtest_repeat=N`, reshuffled each time), which shows a test
that leaves process-wide state behind for a later test or for itself run
again.

Usage: run-whole-binaries.py [--build DIR] [--seed N] [--repeat N]
                             [--gtest-repeat N] [--jobs N] [--timeout S]
                             [NAME_REGEX]
"""

import argparse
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

# The command of a test that gtest_discover_tests registered.
DISCOVERED_FILTER = re.compile(r"^--gtest_filter=([^:*?]+)$")
DISCOVERED_TAIL = "--gtest_also_run_disabled_tests"
SCRIPT_RUNNERS = {"sh", "bash", "python3", "python", "cmake"}


class Program:
    def __init__(self, path):
        self.path = path
        self.name = os.path.basename(path)
        self.tests = []  # the enabled tests CTest discovered from it
        self.disabled = 0
        self.directories = set()
        self.environments = set()
        self.processors = 1
        self.other = []  # the arguments of its other registrations
        self.skip = None

    def directory(self):
        return next(iter(self.directories))

    def environment(self):
        env = dict(os.environ)
        for assignment in next(iter(self.environments), ()):
            key, _, value = assignment.partition("=")
            env[key] = value
        return env


def collect(build_dir):
    """Every program CTest runs, with its discovered tests or the reason it is skipped."""
    shown = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build_dir, check=True,
                           capture_output=True, text=True).stdout
    programs = {}
    for test in json.loads(shown)["tests"]:
        command = test.get("command")
        if not command:
            continue
        program = programs.setdefault(command[0], Program(command[0]))
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        arguments = command[1:]
        match = DISCOVERED_FILTER.match(arguments[0]) if len(arguments) == 2 else None
        if match is None or arguments[1] != DISCOVERED_TAIL:
            # Registered by hand (another filter, a corpus, a script): CTest covers it.
            program.other.append(arguments)
            continue
        if props.get("DISABLED"):
            program.disabled += 1
            continue
        program.tests.append(match.group(1))
        program.directories.add(props.get("WORKING_DIRECTORY", build_dir))
        program.environments.add(tuple(props.get("ENVIRONMENT", [])))
        program.processors = max(program.processors, int(props.get("PROCESSORS", 1)))

    for program in programs.values():
        if program.tests:
            if len(program.directories) > 1 or len(program.environments) > 1:
                program.skip = "its tests run from different folders or environments"
            continue
        first = program.other[0] if program.other else []
        if program.disabled:
            program.skip = "every test of it is disabled"
        elif program.name in SCRIPT_RUNNERS:
            scripts = [os.path.basename(a) for a in first if not a.startswith("-")]
            program.skip = "a script (%s), not a test executable" % (scripts[0] if scripts else program.name)
        elif not first:
            program.skip = "CTest runs it whole already"
        elif "--write-seeds" in first or any(os.path.isabs(a) for a in first):
            program.skip = "takes a corpus folder (a fuzz replay or a seed writer)"
        else:
            program.skip = "not a GoogleTest executable (CTest runs it with %s)" % " ".join(first)
    return sorted(programs.values(), key=lambda p: p.name)


def tests_in_report(path):
    """(tests that ran, tests that failed) of a GoogleTest JSON report; None without one."""
    try:
        with open(path) as f:
            report = json.load(f)
    except (OSError, ValueError):
        return None
    ran, failed = set(), []
    for suite in report.get("testsuites", []):
        for case in suite.get("testsuite", []):
            name = "%s.%s" % (suite["name"], case["name"])
            if case.get("status") == "RUN":
                ran.add(name)
            if case.get("failures"):
                failed.append(name)
    return ran, failed


def _open_and_retry(function, path, _):
    """For rmtree: a folder a test made read-only is opened up and the removal tried again."""
    try:
        os.chmod(os.path.dirname(path), 0o700)
        os.chmod(path, 0o700)
        function(path)
    except OSError:
        pass


def run_whole(program, seed, timeout, log_dir, suffix, gtest_repeat=1):
    """Runs the program's tests in one process; (passed, summary, log path, command).

    With gtest_repeat above 1 the tests run that many times in the process;
    the report then is the last repetition's, and the exit status tells of
    a failure in any of them."""
    log_path = os.path.join(log_dir, program.name + suffix + ".log")
    report_path = os.path.join(log_dir, program.name + suffix + ".json")
    if os.path.exists(report_path):
        os.remove(report_path)
    command = [program.path, "--gtest_shuffle", "--gtest_random_seed=%d" % seed,
               "--gtest_output=json:" + report_path]
    if gtest_repeat > 1:
        command.append("--gtest_repeat=%d" % gtest_repeat)
    environment = program.environment()
    # A temporary folder of the run's own, unless CTest gives the program one.
    scratch = None
    if not any(a.startswith("TMPDIR=") for a in next(iter(program.environments), ())):
        scratch = tempfile.mkdtemp(prefix="orvel-whole-%s%s-" % (program.name, suffix))
        environment["TMPDIR"] = scratch
    start = time.monotonic()
    with open(log_path, "w") as log:
        log.write("$ cd %s && %s\n" % (program.directory(), " ".join(command)))
        log.flush()
        process = subprocess.Popen(command, cwd=program.directory(), env=environment,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        try:
            status = process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            status = None
    seconds = time.monotonic() - start

    problems = []
    if scratch is not None:
        left = sorted(os.listdir(scratch))
        # What a killed run left says nothing of the tests: only a run that ended is judged.
        if left and status is not None:
            problems.append("left %d entr%s in TMPDIR (%s)" % (len(left), "y" if len(left) == 1 else "ies",
                                                             ", ".join(left[:5]) + (" ..." if len(left) > 5 else "")))
        shutil.rmtree(scratch, onerror=_open_and_retry)
    if status is None:
        problems.append("timed out after %d s" % timeout)
    elif status < 0:
        problems.append("killed by signal %d" % -status)
    elif status != 0:
        problems.append("exit status %d" % status)
    outcome = tests_in_report(report_path)
    if outcome is None:
        problems.append("no test report: the process ended before its last test")
    else:
        ran, failed = outcome
        missing = [t for t in program.tests if t not in ran]
        if missing:
            problems.append("%d of %d tests never ran (%s first)" % (len(missing), len(program.tests), missing[0]))
        if failed:
            problems.append("failed: " + ", ".join(failed[:5]) + (" ..." if len(failed) > 5 else ""))
    if gtest_repeat > 1 and status is not None and status > 0 and outcome is not None and not outcome[1]:
        problems.append("a repetition before the last failed (see the log)")
    summary = "%-32s %4d tests %6.1f s" % (program.name, len(program.tests), seconds)
    if problems:
        summary += "  " + "; ".join(problems)
    return not problems, summary, log_path, command


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.environ.get("ORVEL_BUILD_DIR", "build"))
    parser.add_argument("--seed", type=int, default=1, help="the shuffle seed (1 or more)")
    parser.add_argument("--repeat", type=int, default=1, help="runs per program, with seeds seed, seed + 1, ...")
    parser.add_argument("--gtest-repeat", type=int, default=1, dest="gtest_repeat",
                        help="repetitions of the tests inside each run (--gtest_repeat)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2, help="processors to fill")
    parser.add_argument("--timeout", type=int, default=300, help="seconds per program run")
    parser.add_argument("pattern", nargs="?", default="", help="only programs whose name matches")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build)
    jobs = max(1, args.jobs)

    chosen = [p for p in collect(build_dir) if re.search(args.pattern, p.name)]
    reasons = {}
    for program in chosen:
        if program.skip:
            reasons.setdefault(program.skip, []).append(program.name)
    for reason, names in sorted(reasons.items()):
        print("skipped, %s: %s" % (reason, " ".join(names)))
    runnable = [p for p in chosen if not p.skip]
    # The programs with the most tests start first: they take the longest.
    runnable.sort(key=lambda p: (-len(p.tests) * p.processors, p.name))
    seeds = [args.seed + i for i in range(args.repeat)]
    log_dir = os.path.join(build_dir, "whole-binaries")
    os.makedirs(log_dir, exist_ok=True)
    print("Running %d test executables whole%s, shuffled with seed %s, on %d processor(s); logs in %s"
          % (len(runnable), "" if args.gtest_repeat <= 1 else ", their tests %d times each" % args.gtest_repeat,
             ", ".join(map(str, seeds)), jobs, log_dir), flush=True)

    lock = threading.Condition()
    free = [jobs]
    results = []

    # A program's seeds run one after the other: its tests may share files of fixed names.
    def worker(program, slots):
        for seed in seeds:
            suffix = "" if len(seeds) == 1 else ".%d" % seed
            try:
                passed, summary, log_path, command = run_whole(program, seed, args.timeout * max(1, args.gtest_repeat),
                                                               log_dir, suffix, args.gtest_repeat)
            except Exception as error:  # a broken runner fails the pass, never hangs it
                passed, summary, log_path, command = False, "%s: %s" % (program.name, error), None, []
            with lock:
                results.append((program.name, seed, passed))
                print("%s %s%s" % ("PASS" if passed else "FAIL", summary,
                                   "" if len(seeds) == 1 else " (seed %d)" % seed))
                if not passed and log_path is not None:
                    with open(log_path, errors="replace") as f:
                        for line in f.readlines()[-40:]:
                            print("  | " + line.rstrip("\n"))
                    again = command[:3] + [a for a in command if a.startswith("--gtest_repeat")]
                    print("  again: cd %s && %s" % (program.directory(), " ".join(again)))
                sys.stdout.flush()
        with lock:
            free[0] += slots
            lock.notify_all()

    start = time.monotonic()
    threads = []
    for program in runnable:
        slots = min(program.processors, jobs)
        with lock:
            while free[0] < slots:
                lock.wait()
            free[0] -= slots
        thread = threading.Thread(target=worker, args=(program, slots))
        thread.start()
        threads.append(thread)
    for thread in threads:
        thread.join()

    failing = sorted({name for name, _, passed in results if not passed})
    print("Whole test executables (seed %s): %d runs passed, %d failed, %d executables skipped, in %d s%s"
          % (", ".join(map(str, seeds)), sum(1 for r in results if r[2]), sum(1 for r in results if not r[2]),
             len(chosen) - len(runnable), time.monotonic() - start,
             "; failing: " + " ".join(failing) if failing else ""))
    return 1 if failing or not runnable else 0


if __name__ == "__main__":
    sys.exit(main())
