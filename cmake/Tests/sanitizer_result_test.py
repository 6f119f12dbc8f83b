#!/usr/bin/env python3
"""scripts/sanitizer-result.py on CTest's JUnit output of a run: the tests
that skipped themselves (SKIP_RETURN_CODE, SKIP_REGULAR_EXPRESSION) and the
disabled ones are skipped; a test CTest did not run because a fixture it needs
failed, its program is missing or a file it requires is missing is failed, as
CTest counts it, with CTest's reason; a failed test names its sanitizer report
or its first failed check. The sample is what CTest 3.25 writes for such
tests."""
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "sanitizer-result.py")

JUNIT = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="11" failures="3" disabled="1" skipped="5" hostname="" time="0" timestamp="2027-01-03T18:38:56">
	<testcase name="Passes" classname="Passes" time="0.004" status="run">
		<system-out></system-out>
	</testcase>
	<testcase name="FailsACheck" classname="FailsACheck" time="0.003" status="fail">
		<failure message=""/>
		<system-out>[ RUN      ] Suite.Case
[  FAILED  ] Suite.Case (0 ms)
</system-out>
	</testcase>
	<testcase name="Reports" classname="Reports" time="0.2" status="fail">
		<failure message=""/>
		<system-out>../Runtime/A.cpp:10:5: runtime error: signed integer overflow
SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior ../Runtime/A.cpp:10:5
</system-out>
	</testcase>
	<testcase name="SkipsByCode" classname="SkipsByCode" time="0.003" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out></system-out>
	</testcase>
	<testcase name="SkipsByText" classname="SkipsByText" time="0.003" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>[  SKIPPED ] one
</system-out>
	</testcase>
	<testcase name="MissingProgram" classname="MissingProgram" time="0" status="notrun">
		<skipped message="Unable to find executable"/>
		<system-out>Unable to find executable: /build/Runtime/Gone/GoneFuzzReplay</system-out>
	</testcase>
	<testcase name="SeedsWritten" classname="SeedsWritten" time="0.003" status="fail">
		<failure message=""/>
		<system-out>FAIL the seeds were not written
</system-out>
	</testcase>
	<testcase name="SeedReplay" classname="SeedReplay" time="0" status="notrun">
		<skipped message="Fixture dependency failed"/>
		<system-out>Failed test dependencies: SeedsWritten</system-out>
	</testcase>
	<testcase name="Disabled" classname="Disabled" time="0" status="disabled">
		<system-out>Disabled</system-out>
	</testcase>
	<testcase name="NeedsAFile" classname="NeedsAFile" time="0" status="notrun">
		<skipped message="Required Files Missing"/>
		<system-out>Unable to find required file: /build/corpus</system-out>
	</testcase>
	<testcase name="NotRunSilently" classname="NotRunSilently" time="0" status="notrun">
		<system-out></system-out>
	</testcase>
</testsuite>
"""

EXPECTED = [
    "passed 1 failed 7 skipped 3",
    "failed FailsACheck: no sanitizer report ([  FAILED  ] Suite.Case (0 ms))",
    "failed Reports: ../Runtime/A.cpp:10:5: runtime error: signed integer overflow "
    "[UndefinedBehaviorSanitizer: undefined-behavior ../Runtime/A.cpp:10:5]",
    "failed MissingProgram: not run (Unable to find executable: /build/Runtime/Gone/GoneFuzzReplay)",
    "failed SeedsWritten: no sanitizer report (FAIL the seeds were not written)",
    "failed SeedReplay: not run (Fixture dependency failed: Failed test dependencies: SeedsWritten)",
    "failed NeedsAFile: not run (Required Files Missing: Unable to find required file: /build/corpus)",
    "failed NotRunSilently: not run (CTest gave no reason)",
    "report ../Runtime/A.cpp:10:5: runtime error: signed integer overflow "
    "[UndefinedBehaviorSanitizer: undefined-behavior ../Runtime/A.cpp:10:5]: 1 test",
]


def main():
    with tempfile.TemporaryDirectory() as tree:
        junit = os.path.join(tree, "junit.xml")
        with open(junit, "w") as f:
            f.write(JUNIT)
        result = subprocess.run([sys.executable, SCRIPT, "--tree", tree, "--kind", "sample", "--junit", junit],
                                capture_output=True, text=True, timeout=300)
    lines = result.stdout.splitlines()
    failures = []
    if result.returncode != 0:
        failures.append("the script returned %d: %s" % (result.returncode, result.stderr.strip()))
    # The commit line and the tree line come first; the rest is the count and the tests.
    if lines[1:2] != ["tree %s (sample)" % tree]:
        failures.append("the tree line is %r" % lines[1:2])
    if lines[2:] != EXPECTED:
        failures.append("the result is\n  " + "\n  ".join(lines[2:]) + "\nexpected\n  " + "\n  ".join(EXPECTED))
    for failure in failures:
        print("FAIL " + failure)
    if not failures:
        print("the result counts passed, failed and skipped tests as CTest does")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
