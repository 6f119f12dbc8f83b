#!/usr/bin/env python3
"""scripts/check-stub-rows.py on small trees: a Stub row whose operation or
owner is defined fails the check, whether a free function, a class member
(outside or inside its class) or a hook slot some source fills; a NoWork row
fails when its idle owner does something or is missing, or when something
calls a function it takes as unused. Calls, declarations, comments, Real rows
and definitions inside Tests/ folders do not count."""
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-stub-rows.py")
TABLE = """// The widgets.
PLAYER_SERVICE(Real, void, Present, (), (), )
PLAYER_SERVICE(Stub, void, FlushWidgets, (), (), )
PLAYER_SERVICE(Stub, bool, IsWidgetReady, (int widget), (widget), false)
// The widgets' paint: a member of the painter, or a slot of its hooks.
// owner: WidgetPainter::Paint, gWidgetHooks.paint
PLAYER_SERVICE(Stub, void, PaintWidgets, (), (), )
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
    ("nothing drifted", {}, 0, "the 5 rows"),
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
    ("an owner's member defined outside its class",
     {"Runtime/Widgets/Painter.cpp": "#include \"Painter.h\"\n\nvoid WidgetPainter::Paint(int layer) const\n{\n}\n"}, 1,
     "Runtime/Widgets/Painter.cpp:3: defines WidgetPainter::Paint, the owner of the Stub row PaintWidgets"),
    ("an owner's member defined inside its class",
     {"Runtime/Widgets/Painter.h": "class WidgetPainter : public Base\n{\npublic:\n    void Paint() override { m_Done = true; }\n};\n"},
     1, "Runtime/Widgets/Painter.h:4: defines WidgetPainter::Paint"),
    ("an owner's member declared only, and a member of another class",
     {"Runtime/Widgets/Painter.h": "class WidgetPainter\n{\n    void Paint();\n};\n",
      "Runtime/Widgets/Brush.cpp": "void Brush::Paint()\n{\n}\n"}, 0, ""),
    ("a hook slot filled",
     {"Runtime/Shell/Install.cpp": "const bool s_Installed = (gWidgetHooks.paint = &ShellPaint, true);\n"}, 1,
     "Runtime/Shell/Install.cpp:1: fills gWidgetHooks.paint"),
    ("a hook table defined empty, and its slot read",
     {"Runtime/Widgets/Hooks.cpp": "WidgetHooks gWidgetHooks = {};\nvoid Go()\n{\n    if (gWidgetHooks.paint == nullptr)\n"
                                   "        return;\n    gWidgetHooks.paint();\n}\n"}, 0, ""),
    ("an owner named in a comment only",
     {"Runtime/Widgets/Notes.cpp": "// void WidgetPainter::Paint() { } comes later\n/* gWidgetHooks.paint = x; */\n"}, 0, ""),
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
