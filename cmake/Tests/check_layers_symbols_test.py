#!/usr/bin/env python3
"""The symbol-level layer check refuses a library archive that calls a function
only a higher library defines, behind a declaration of its own (no include
line shows it), and passes the downward calls."""
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
script = os.path.join(here, "..", "..", "scripts", "check-layers.py")
compiler = os.environ.get("CC") or shutil.which("cc") or shutil.which("gcc")

sources = {
    # Low declares High's function itself and calls it: an upward call.
    "Low": "int HighFunction(void);\nint LowFunction(void) { return HighFunction(); }\n",
    # High calls down: allowed.
    "High": "int LowFunction(void);\nint HighFunction(void) { return 1; }\nint HighCallsDown(void) { return LowFunction(); }\n",
    # The low library's test support calls up too.
    "LowTestSupport": "int HighFunction(void);\nint LowFixture(void) { return HighFunction() + 1; }\n",
}

failures = []
with tempfile.TemporaryDirectory() as build:
    for name, text in sources.items():
        folder = os.path.join(build, name)
        os.makedirs(folder)
        source = os.path.join(folder, name + ".c")
        with open(source, "w") as f:
            f.write(text)
        subprocess.run([compiler, "-c", source, "-o", source + ".o"], check=True)
        subprocess.run(["ar", "rcs", os.path.join(folder, f"lib{name}.a"), source + ".o"], check=True)
    run = subprocess.run([sys.executable, script, "--root", os.path.join(here, "LayerFixture"), "--symbols", build],
                         capture_output=True, text=True)
print(run.stdout, end="")
lines = run.stdout.splitlines()
for library in ("Low", "LowTestSupport"):
    if not any(f": {library} uses 1 symbols only High (a higher level) defines: HighFunction" in l for l in lines):
        failures.append(f"missing: {library}'s upward call")
if any(": High uses" in l for l in lines):
    failures.append("unexpected: High's downward call refused")
if run.returncode != 1:
    failures.append(f"exit status {run.returncode}, expected 1")
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
