#!/usr/bin/env python3
"""The include and dependency check refuses each kind of upward edge on a small
fixture tree, passes test-support headers, and names a stale debt pair."""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
script = os.path.join(here, "..", "..", "scripts", "check-layers.py")
run = subprocess.run([sys.executable, script, "--root", os.path.join(here, "LayerFixture")],
                     capture_output=True, text=True)
expected = [
    "Runtime/Low/CMakeLists.txt: Low DEPS High (a higher level)",
    "Runtime/Low/CMakeLists.txt: Low links High (a higher level)",
    'Runtime/Low/Low.cpp:2: #include "Runtime/High/High.h"',
    'Runtime/Low/Tests/LowTests.cpp:2: #include "Runtime/High/High.h"',
    'cmake/LayerDebt.cmake: "Gone High" no longer occurs: remove it',
]
lines = run.stdout.splitlines()
failures = [f"missing: {e}" for e in expected if e not in lines]
# The test-support header and the downward includes pass.
failures += [f"unexpected: {l}" for l in lines if "HighFixture.h" in l or "Low/Low.h" in l]
if run.returncode != 1:
    failures.append(f"exit status {run.returncode}, expected 1")
print(run.stdout, end="")
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
