#!/usr/bin/env python3
"""scripts/check-stub-rows.py on small trees: a NoWork row fails the check
when the tree defines its operation (a free function or a class member), when
its idle owner does something or is missing, or when something calls a
function it takes as unused; a row of another kind fails. Calls,
declarations, comments, Real rows and definitions inside Tests/ folders do
not count."""
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-stub-rows.py")
TABLE = """// The widgets.
PLAYER_SERVICE(Real, void, Present, (), (), )
// No work: the widgets draw themselves here.
PLAYER_SERVICE(NoWork, void, FlushWidgets, (), (), )
PLAYER_SERVICE(NoWork, bool, IsWidgetReady, (int widget), (widget), false)
// No work: the widgets keep their own time here.
// idle: StartWidgetClock
PLAYER_SERVICE(NoWork, void, InitWidgetClock, (), (), )
// No work: nothing registers with the side list.
// unused: GetSideList
PLAYER_SERVICE(NoWork, void, UpdateSideList, (), (), )
"""
# The owners of the NoWork rows, as the tree holds them when nothing has drifted.
IDLE = {"Runtime/Widgets/Clock.cpp": "void StartWidgetClock()\n{\n    // nothing on this system\n}\n",
        "Runtime/Widgets/SideList.h": "class SideList;\nSideList& GetSideList();\n",
        "Runtime/Widgets/SideList.cpp": "SideList& GetSideList()\n{\n    return *s_List;\n}\n"
                                        "void Tick()\n{\n    GetSideList().Update();\n}\n"}


def run(files, idle=True):
    with tempfile.TemporaryDirectory() as root:
        tree = dict({"Runtime/Player/PlayerServices.inc": TABLE}, **(IDLE if idle else {}))
        for path, text in dict(tree, **files).items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        result = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
        return result.returncode, result.stdout


cases = [
    # (what, files, expected return code, text the report must hold)
    ("nothing drifted", {}, 0, "the 4 rows"),
    ("a free definition", {"Runtime/Widgets/Widgets.cpp": "void FlushWidgets()\n{\n}\n"}, 1,
     "Runtime/Widgets/Widgets.cpp:1: defines FlushWidgets"),
    ("a definition in a namespace, with parameters",
     {"Platform/Kit/Kit.cpp": "namespace kit\n{\nbool IsWidgetReady(int widget) { return widget > 0; }\n}\n"}, 1,
     "Platform/Kit/Kit.cpp:3: defines IsWidgetReady"),
    ("a declaration and calls only",
     {"Runtime/Widgets/Widgets.h": "void FlushWidgets();\n",
      "Runtime/Widgets/Use.cpp": "void Use()\n{\n    if (IsWidgetReady(1)) {\n    }\n    return FlushWidgets();\n}\n"}, 0, ""),
    ("a class member of the row's name",
     {"Runtime/Widgets/Widgets.cpp": "void WidgetManager::FlushWidgets()\n{\n}\n"}, 1,
     "Runtime/Widgets/Widgets.cpp:1: defines FlushWidgets"),
    ("an owner named in a comment only",
     {"Runtime/Widgets/Notes.cpp": "// void StartWidgetClock() { s_Start = Now(); } comes later\n/* GetSideList(); */\n"}, 0, ""),
    ("an idle owner that does something",
     {"Runtime/Widgets/Clock.cpp": "void StartWidgetClock()\n{\n    s_Start = Now();\n}\n"}, 1,
     "StartWidgetClock, the owner of the NoWork row InitWidgetClock of Runtime/Player/PlayerServices.inc, now does work"),
    ("an idle owner that is gone", {}, 1, "names StartWidgetClock, which the tree does not define"),
    ("a call of an unused function from another file",
     {"Runtime/Behaviours/Script.cpp": "void Script::Enable()\n{\n    GetSideList().Add(this);\n}\n"}, 1,
     "Runtime/Behaviours/Script.cpp:3: calls GetSideList"),
    ("a member of the unused function's name, and its declaration elsewhere",
     {"Runtime/GI/Manager.h": "class Manager\n{\n    Updater* GetSideList();\n};\n",
      "Runtime/GI/Manager.cpp": "Updater* Manager::GetSideList()\n{\n    return m_Updater;\n}\n"
                                "void Manager::Go()\n{\n    this->GetSideList();\n    m.GetSideList();\n}\n"}, 0, ""),
    ("a definition in a test folder",
     {"Runtime/Widgets/Tests/Fake.cpp": "void FlushWidgets()\n{\n}\nvoid T()\n{\n    GetSideList();\n}\n"}, 0, ""),
    ("a Real row's operation", {"Runtime/Gfx/Present.cpp": "void Present()\n{\n}\n"}, 0, ""),
    ("a row of another kind",
     {"Runtime/Player/PlayerServices.inc": TABLE + "PLAYER_SERVICE(Stub, void, PaintWidgets, (), (), )\n"}, 1,
     "the row PaintWidgets has the kind Stub, not Real or NoWork"),
]

failures = 0
for what, files, code, text in cases:
    got, out = run(files, idle=what != "an idle owner that is gone")
    if got != code or text not in out:
        failures += 1
        print(f"FAIL {what}: return code {got} (expected {code}), output:\n{out}")
    else:
        print(f"ok   {what}")
sys.exit(1 if failures else 0)
