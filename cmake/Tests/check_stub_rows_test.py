#!/usr/bin/env python3
"""scripts/check-stub-rows.py on small trees: a Stub row whose operation is
defined fails the check; calls, declarations, class members, Real rows and
definitions inside Tests/ folders do not."""
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-stub-rows.py")
TABLE = """PLAYER_SERVICE(Real, void, Present, (), (), )
PLAYER_SERVICE(Stub, void, FlushWidgets, (), (), )
PLAYER_SERVICE(Stub, bool, IsWidgetReady, (int widget), (widget), false)
"""


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in dict({"Runtime/Player/PlayerServices.inc": TABLE}, **files).items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        result = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
        return result.returncode, result.stdout


cases = [
    # (what, files, expected return code, text the report must hold)
    ("a free definition", {"Runtime/Widgets/Widgets.cpp": "void FlushWidgets()\n{\n}\n"}, 1,
     "Runtime/Widgets/Widgets.cpp:1: defines FlushWidgets"),
    ("a definition in a namespace, with parameters",
     {"Platform/Kit/Kit.cpp": "namespace kit\n{\nbool IsWidgetReady(int widget) { return widget > 0; }\n}\n"}, 1,
     "Platform/Kit/Kit.cpp:3: defines IsWidgetReady"),
    ("a declaration and calls only",
     {"Runtime/Widgets/Widgets.h": "void FlushWidgets();\n",
      "Runtime/Widgets/Use.cpp": "void Use()\n{\n    if (IsWidgetReady(1)) {\n    }\n    return FlushWidgets();\n}\n"}, 0, ""),
    ("a class member of the same name",
     {"Runtime/Widgets/Widgets.cpp": "void WidgetManager::FlushWidgets()\n{\n}\n"}, 0, ""),
    ("a definition in a test folder",
     {"Runtime/Widgets/Tests/Fake.cpp": "void FlushWidgets()\n{\n}\n"}, 0, ""),
    ("a Real row's operation", {"Runtime/Gfx/Present.cpp": "void Present()\n{\n}\n"}, 0, ""),
]

failures = 0
for what, files, code, text in cases:
    got, out = run(files)
    if got != code or text not in out:
        failures += 1
        print(f"FAIL {what}: return code {got} (expected {code}), output:\n{out}")
    else:
        print(f"ok   {what}")
sys.exit(1 if failures else 0)
