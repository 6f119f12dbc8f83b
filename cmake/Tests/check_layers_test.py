#!/usr/bin/env python3
"""The include and dependency check refuses each kind of upward edge on a small
fixture tree (a test naming a higher test-support library among them; a fuzz
target that links a higher library, compiles a source of a higher folder or gets
higher test support through a function of cmake/), passes
test-support headers and lower test-support libraries, names a stale debt pair, and
refuses a table whose groups are out of order or that puts a library's folder
inside another's; judges whole link closures: a program reaching a higher
library through a library without a level, which is refused too, and a
test-support library's own upward link; and over a configured fixture tree,
the links CMake made: a function of cmake/ linking a higher library into a
program or library, another library's objects or a higher source added through
target_sources."""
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

# The links CMake made, read from a configured tree: a function of cmake/ that
# links a higher library into the program or library it is given, another
# library's objects and a source of a higher folder added through
# target_sources. No CMakeLists.txt names these links in a form the text
# check reads; the links check finds them in build.ninja.
links_tree = {
    "CMakeLists.txt": "cmake_minimum_required(VERSION 3.25)\n"
                      "project(LinkFixture LANGUAGES C)\n"
                      "include(cmake/Tools.cmake)\n"
                      "add_subdirectory(Runtime/Low)\n"
                      "add_subdirectory(Runtime/High)\n",
    "cmake/Layers.cmake": open(os.path.join(here, "LayerFixture", "cmake", "Layers.cmake")).read(),
    "cmake/Tools.cmake": "function(fixture_link_tools target)\n"
                         "  target_link_libraries(${target} PRIVATE High)\n"
                         "endfunction()\n",
    "Runtime/Low/CMakeLists.txt": "add_library(Low STATIC Low.c)\n"
                                  "add_executable(LowTool Tool.c)\n"
                                  "target_link_libraries(LowTool PRIVATE Low)\n"
                                  "fixture_link_tools(LowTool)\n"
                                  "target_sources(LowTool PRIVATE ../High/Parts.c)\n"
                                  "add_library(LowExtra STATIC Extra.c)\n"
                                  "target_sources(LowExtra PRIVATE $<TARGET_OBJECTS:HighParts>)\n"
                                  "add_library(LowLinked STATIC Extra.c)\n"
                                  "fixture_link_tools(LowLinked)\n",
    "Runtime/High/CMakeLists.txt": "add_library(HighParts OBJECT Parts.c)\n"
                                   "add_library(High STATIC High.c)\n"
                                   "target_link_libraries(High PUBLIC Low)\n"
                                   "target_sources(High PRIVATE $<TARGET_OBJECTS:HighParts> ../Low/Low.c)\n"
                                   "add_executable(HighTool Tool.c)\n"
                                   "target_link_libraries(HighTool PRIVATE Low)\n"
                                   "fixture_link_tools(HighTool)\n",
}
for name in ("Low.c", "Tool.c", "Extra.c"):
    links_tree["Runtime/Low/" + name] = "int low_" + name[:-2] + ";\n"
for name in ("High.c", "Parts.c", "Tool.c"):
    links_tree["Runtime/High/" + name] = "int high_" + name[:-2] + ";\n"
with tempfile.TemporaryDirectory() as root:
    for name, text in links_tree.items():
        os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
        with open(os.path.join(root, name), "w") as f:
            f.write(text)
    build = os.path.join(root, "build")
    configured = subprocess.run([shutil.which("cmake") or "cmake", "-S", root, "-B", build, "-G", "Ninja"],
                                capture_output=True, text=True)
    if configured.returncode != 0:
        print(configured.stdout + configured.stderr)
        failures.append("links: the fixture tree did not configure")
    linked = subprocess.run([sys.executable, script, "--root", root, "--links", build],
                            capture_output=True, text=True)
print(linked.stdout + linked.stderr, end="")
lines = linked.stdout.splitlines()
for e in [
    "build.ninja: LowTool (Low's level) links High (High's level, higher)",
    "build.ninja: LowTool (Low's level) compiles Runtime/High/Parts.c (High's folder, a higher level)",
    "build.ninja: LowExtra (Low's level) takes the objects of HighParts (High's level, higher)",
    "build.ninja: LowLinked (Low's level) links High (High's level, higher)",
]:
    if e not in lines:
        failures.append(f"missing: {e}")
# The high library and program link, compile and take objects downward.
failures += [f"unexpected: {l}" for l in lines if l.startswith(("build.ninja: High", "build.ninja: Low ("))]
if linked.returncode != 1:
    failures.append(f"links: exit status {linked.returncode}, expected 1")
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
