#!/usr/bin/env python3
"""Writes the result of a sanitizer tree's run (scripts/sanitizers.sh): the
commit, the tree, how many tests passed, failed and were skipped, and for each
failed test the first line of each sanitizer report in its output.

    sanitizer-result.py --tree DIR --kind NAME --junit FILE [--build-failed]

FILE is ctest's JUnit output of the run. The result goes to standard output:

    commit <hash>[ with uncommitted changes]
    tree <DIR> (<NAME>)
    passed <P> failed <F> skipped <S>
    failed <test>: <first line of its first report> [<its summary>]
    failed <test>: timed out after <limit> s (no sanitizer report)
    failed <test>: no sanitizer report (<the first failed check in its output>)
    failed <test>: not run (<why CTest did not run it>)
    report <first line> [<summary>]: <N> tests

A failed test without a report either ran into its time limit (CTest ended
it: its time reached its TIMEOUT) or failed one of its own checks, whose first
"FAIL" line (a script's) or "[  FAILED  ]" line (a GoogleTest program's) the
result names, so that a hang and a wrong result can be told apart.

Skipped are the tests that skipped themselves (their SKIP_RETURN_CODE or
SKIP_REGULAR_EXPRESSION) and disabled ones, as CTest counts them. A test CTest
did not run for another reason (a fixture it needs failed, its program or a
required file is missing) is failed, as CTest counts it too.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

# The first line of each kind of report (indented where a script passes on a
# player's log).
REPORT_START = re.compile(
    r"^\s*(==\d+==ERROR: \w+Sanitizer: .*"
    r"|WARNING: ThreadSanitizer: .*"
    r"|FATAL: ThreadSanitizer: .*"
    r"|\w+Sanitizer:DEADLYSIGNAL"
    r"|\S+:\d+:\d+: runtime error: .*)$"
)
SUMMARY = re.compile(r"^\s*SUMMARY: (\w+Sanitizer: .*)$")
# What a program whose reports went elsewhere (a player run by a script) still
# prints at its end.
REPORTED = re.compile(r"^\s*(\w+Sanitizer: reported \d+ warnings?)\s*$")


# A test's own failed check, as scripts and GoogleTest programs print it.
FAILED_CHECK = re.compile(r"^\s*(FAIL\b.*|\[  FAILED  \] .*)$")
# The messages of CTest's JUnit output for a test that skipped itself; any
# other test it did not run ("Fixture dependency failed", "Unable to find
# executable", "Required Files Missing") counts as failed.
OWN_SKIPS = ("SKIP_RETURN_CODE", "SKIP_REGULAR_EXPRESSION_MATCHED")
# CTest's limit for a test whose TIMEOUT property is not set.
CTEST_DEFAULT_TIMEOUT = 1500.0


def time_limits(tree):
    """Each test's time limit in seconds, from the tree's own test list."""
    try:
        listed = subprocess.run(["ctest", "--show-only=json-v1"], cwd=tree, capture_output=True, text=True,
                                timeout=300).stdout
        tests = json.loads(listed).get("tests", [])
    except (OSError, ValueError, subprocess.SubprocessError):
        return {}
    limits = {}
    for test in tests:
        limit = next((p.get("value") for p in test.get("properties", []) if p.get("name") == "TIMEOUT"),
                     CTEST_DEFAULT_TIMEOUT)
        limits[test.get("name")] = float(limit)
    return limits


def commit_line(repository):
    def git(*args):
        return subprocess.run(["git", "-C", repository] + list(args), capture_output=True, text=True).stdout.strip()

    head = git("rev-parse", "HEAD") or "unknown"
    changed = git("status", "--porcelain", "--untracked-files=no")
    return "commit " + head + (" with uncommitted changes" if changed else "")


def reports(output):
    """(first line, summary) of each report in a test's output, in order."""
    found = []
    for line in output.splitlines():
        line = line.rstrip()
        if REPORT_START.match(line):
            found.append([line.strip(), ""])
            continue
        summary = SUMMARY.match(line)
        if summary and found and not found[-1][1]:
            found[-1][1] = summary.group(1)
    return found


def same_kind(line):
    """A report's line without what changes from run to run: process IDs, addresses, thread numbers."""
    line = re.sub(r"^==\d+==", "", line)
    line = re.sub(r"\(pid=\d+\)", "", line)
    line = re.sub(r"0x[0-9a-fA-F]+", "0x...", line)
    line = re.sub(r"\bT\d+\b", "T", line)
    return line.strip()


def described(first, summary):
    return first + (" [" + summary + "]" if summary else "")


def not_run_reason(case):
    """Why CTest did not run a test: its message, with the first line of what it printed when that adds to it."""
    skip = case.find("skipped")
    message = skip.get("message", "").strip() if skip is not None else ""
    printed = next((line.strip() for line in (case.findtext("system-out") or "").splitlines() if line.strip()), "")
    if not message or printed.startswith(message):
        return printed or message or "CTest gave no reason"
    return message + (": " + printed if printed else "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", required=True)
    parser.add_argument("--kind", required=True)
    parser.add_argument("--junit", required=True)
    parser.add_argument("--build-failed", action="store_true")
    arguments = parser.parse_args()

    repository = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    lines = [commit_line(repository), "tree %s (%s)" % (arguments.tree, arguments.kind)]
    if arguments.build_failed:
        lines.append("build failed: no tests run")
        print("\n".join(lines))
        return 0
    if not os.path.exists(arguments.junit):
        lines.append("no test results (%s is missing)" % arguments.junit)
        print("\n".join(lines))
        return 0

    passed, skipped = 0, 0
    failed = []
    kinds = {}
    limits = None
    for case in ElementTree.parse(arguments.junit).getroot().iter("testcase"):
        name = case.get("name", "?")
        status = case.get("status", "")
        skip = case.find("skipped")
        if status == "disabled" or (skip is not None and skip.get("message", "").startswith(OWN_SKIPS)):
            skipped += 1
            continue
        if skip is not None or status == "notrun":
            failed.append("failed %s: not run (%s)" % (name, not_run_reason(case)))
            continue
        failure = case.find("failure")
        if failure is None and status != "fail":
            passed += 1
            continue
        output = case.findtext("system-out") or ""
        found = reports(output)
        if not found:
            counts = [m.group(1) for m in map(REPORTED.match, output.splitlines()) if m]
            found = [[counts[0], ""]] if counts else []
        if found:
            failed.append("failed %s: %s" % (name, described(*found[0])))
        else:
            if limits is None:
                limits = time_limits(arguments.tree)
            limit = limits.get(name)
            try:
                took = float(case.get("time", "0"))
            except ValueError:
                took = 0.0
            check = next((m.group(1).strip() for m in map(FAILED_CHECK.match, output.splitlines()) if m), None)
            if limit is not None and took >= limit - 0.5:
                failed.append("failed %s: timed out after %.0f s (no sanitizer report)" % (name, limit))
            else:
                message = failure.get("message", "") if failure is not None else status
                failed.append("failed %s: no sanitizer report (%s)" % (name, check or message))
        seen = set()
        for first, summary in found:
            key = (same_kind(first), same_kind(summary))
            if key not in seen:
                seen.add(key)
                kinds[key] = kinds.get(key, 0) + 1
    lines.append("passed %d failed %d skipped %d" % (passed, len(failed), skipped))
    lines.extend(failed)
    for (first, summary), count in sorted(kinds.items(), key=lambda item: -item[1]):
        lines.append("report %s: %d test%s" % (described(first, summary), count, "" if count == 1 else "s"))
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
