#!/usr/bin/env python3
"""The include and dependency check refuses each kind of upward edge on a small
fixture tree (a test naming a higher test-support library among them; a fuzz
target that links a higher library, compiles a source of a higher folder or gets
higher test support through a function of cmake/), passes
test-support headers and lower test-support libraries, names a stale debt pair, and
refuses a table whose groups are out of order or that puts a library's folder
inside another's; judges whole link closures: a program reaching a higher
library through a library without a level, which is refused too, and a
test-support library's own upward link."""
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
script = os.path.join(here, "..", "..", "scripts", "check-layers.py")
run = subprocess.run([sys.executable, script, "--root", os.path.join(here, "LayerFixture")],
                     capture_output=True, text=True)
expected = [
    "Runtime/Low/CMakeLists.txt: Low DEPS High (a higher level)",
    "Runtime/Low/CMakeLists.txt: Low links High (a higher level)",
    'Runtime/Low/Low.cpp:2: #include "Runtime/High/High.h"',
    'Runtime/Low/Tests/LowTests.cpp:2: #include "Runtime/High/High.h"',
    "Runtime/Low/CMakeLists.txt: LowTests (Low's level) names HighTestSupport (High's level, higher)",
    'cmake/LayerDebt.cmake: "Gone High" no longer occurs: remove it',
    "Runtime/Low/Tests/Fuzz/CMakeLists.txt: LowFuzz (Low's level) links High (a higher level)",
    "Runtime/Low/Tests/Fuzz/CMakeLists.txt: LowFuzz (Low's level) compiles Runtime/High/Tests/HighMain.cpp "
    "(High's folder, a higher level)",
    "Runtime/Low/Tests/Fuzz/CMakeLists.txt: LowFuzz (Low's level) gets HighTestSupport (High's level, higher) "
    "through fixture_environment",
]
lines = run.stdout.splitlines()
failures = [f"missing: {e}" for e in expected if e not in lines]
# The test-support header, the downward includes and the lower test support pass.
failures += [f"unexpected: {l}" for l in lines
             if "HighFixture.h" in l or "Low/Low.h" in l or "LowTestSupport" in l or "HighFuzz" in l]
if run.returncode != 1:
    failures.append(f"exit status {run.returncode}, expected 1")
print(run.stdout, end="")

# A table whose rows name their groups out of ORVEL_LAYER_GROUP_NAMES's order.
with tempfile.TemporaryDirectory() as root:
    fixture = os.path.join(root, "LayerFixture")
    shutil.copytree(os.path.join(here, "LayerFixture"), fixture)
    table = os.path.join(fixture, "cmake", "Layers.cmake")
    with open(table) as f:
        text = f.read()
    with open(table, "w") as f:
        f.write(text.replace('"bottom  low', '"top     low').replace('"top     high', '"bottom  high'))
    swapped = subprocess.run([sys.executable, script, "--root", fixture], capture_output=True, text=True)
print(swapped.stdout, end="")
if ("cmake/Layers.cmake: the rows name the groups in the order top bottom, not as ORVEL_LAYER_GROUP_NAMES does"
        not in swapped.stdout.splitlines()):
    failures.append("missing: the groups out of order")
# A library whose folder lies inside another library's folder.
with tempfile.TemporaryDirectory() as root:
    fixture = os.path.join(root, "LayerFixture")
    shutil.copytree(os.path.join(here, "LayerFixture"), fixture)
    table = os.path.join(fixture, "cmake", "Layers.cmake")
    with open(table) as f:
        text = f.read()
    with open(table, "w") as f:
        f.write(text.replace('High  Runtime/High"', 'High  Runtime/Low/High"'))
    nested = subprocess.run([sys.executable, script, "--root", fixture], capture_output=True, text=True)
print(nested.stdout, end="")
if ("cmake/Layers.cmake: High's folder Runtime/Low/High lies inside Low's folder Runtime/Low: give it a folder of "
        "its own" not in nested.stdout.splitlines() or nested.returncode != 1):
    failures.append("missing: the nested library folder")

# Whole link closures: a program that links a library without a level (built
# in no library's folder, with no row), which links a higher library, and a
# test-support library whose own link goes up.
closure_tree = {
    "cmake/Layers.cmake": open(os.path.join(here, "LayerFixture", "cmake", "Layers.cmake")).read(),
    "Runtime/Low/CMakeLists.txt": "orvel_add_area(Low)\n"
                                  "add_executable(LowTool Tool.cpp)\n"
                                  "target_link_libraries(LowTool PRIVATE Low Loose)\n"
                                  "add_library(LowExtraTestSupport OBJECT Extra.cpp)\n"
                                  "target_link_libraries(LowExtraTestSupport PUBLIC Low High)\n",
    "Runtime/High/CMakeLists.txt": "orvel_add_area(High DEPS Low)\n",
    "Runtime/Loose/CMakeLists.txt": "add_library(Loose OBJECT Loose.cpp)\n"
                                    "target_link_libraries(Loose PUBLIC High)\n",
}
with tempfile.TemporaryDirectory() as root:
    for name, text in closure_tree.items():
        os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
        with open(os.path.join(root, name), "w") as f:
            f.write(text)
    closures = subprocess.run([sys.executable, script, "--root", root], capture_output=True, text=True)
print(closures.stdout, end="")
for e in [
    "LowTool (Low's level, Runtime/Low/CMakeLists.txt) links Loose, which gets no level (no row in "
    "cmake/Layers.cmake, and it is built in no library's folder): LowTool -> Loose",
    "Runtime/Low/CMakeLists.txt: LowTool (Low's level) reaches High (High's level, higher): LowTool -> Loose -> High",
    "Runtime/Low/CMakeLists.txt: LowExtraTestSupport (Low's level) reaches High (High's level, higher): "
    "LowExtraTestSupport -> High",
]:
    if e not in closures.stdout.splitlines():
        failures.append(f"missing: {e}")
if closures.returncode != 1:
    failures.append(f"closures: exit status {closures.returncode}, expected 1")
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
