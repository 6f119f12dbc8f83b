#!/usr/bin/env python3
"""Fails when a Stub row of a service table names an operation the tree defines.

A service table (Runtime/Player/PlayerServices.inc) lists the operations the
player calls, each "Real" (the engine's own function, bound in the table's
Real file) or "Stub" (the player takes a fallback until the operation exists).
A Stub row whose operation is defined somewhere as a free function of the
same name has drifted: the row should turn Real. The check reads the table's
rows and looks for a definition ("<name>(<parameters>) [const] {", unqualified
or in a namespace, not a class member) in every source under Runtime/ and
Platform/ outside Tests/ folders and outside the table's own files.

  scripts/check-stub-rows.py [--root DIR] [--table FILE] [--macro NAME] [--skip FILE]...
"""
import argparse
import os
import re
import sys

SOURCE_ENDINGS = (".cpp", ".c", ".h", ".hpp", ".inc", ".mm")


def stub_rows(table, macro):
    rows = []
    pattern = re.compile(r"^\s*" + re.escape(macro) + r"\(\s*Stub\s*,\s*[^,]+,\s*(\w+)\s*,", re.M)
    with open(table, encoding="utf-8") as f:
        rows = pattern.findall(f.read())
    return rows


def definition_pattern(name):
    # A return type (words, pointers, references, templates), the unqualified
    # name, a parameter list without statements in it, then the body.
    return re.compile(
        r"(?:^|\n)[ \t]*(?:[\w<>,\*&]+[ \t\*&]+)+" + re.escape(name) +
        r"[ \t]*\((?:[^;{}()]|\([^;{}()]*\))*\)[ \t\n]*(?:const[ \t\n]*)?(?:noexcept[ \t\n]*)?\{")


def find_definitions(root, names, skip):
    found = []
    patterns = {n: definition_pattern(n) for n in names}
    for top in ("Runtime", "Platform"):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if d != "Tests")
            for file_name in sorted(files):
                if not file_name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.relpath(os.path.join(folder, file_name), root)
                if path in skip:
                    continue
                text = open(os.path.join(root, path), encoding="utf-8", errors="replace").read()
                for name, pattern in patterns.items():
                    if name not in text:
                        continue
                    for m in pattern.finditer(text):
                        before = text[:m.start()]
                        # Keywords that begin a statement, not a definition.
                        head = m.group(0).strip().split()[0]
                        if head in ("return", "else", "case", "new", "delete", "throw"):
                            continue
                        line = before.count("\n") + 1 + (1 if m.group(0).startswith("\n") else 0)
                        found.append((name, path, line))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--table", default="Runtime/Player/PlayerServices.inc")
    parser.add_argument("--macro", default="PLAYER_SERVICE")
    parser.add_argument("--skip", action="append", default=None,
                        help="files of the table itself (default: Runtime/Player/PlayerServices*)")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    skip = set(args.skip) if args.skip else {
        "Runtime/Player/PlayerServices.inc", "Runtime/Player/PlayerServices.h",
        "Runtime/Player/PlayerServices.cpp", "Runtime/Player/PlayerServicesReal.cpp"}
    names = stub_rows(os.path.join(root, args.table), args.macro)
    if not names:
        print(f"check-stub-rows: no Stub rows in {args.table}")
        return 0
    found = find_definitions(root, names, skip)
    for name, path, line in found:
        print(f"{path}:{line}: defines {name}, a Stub row of {args.table}: make the row Real")
    if found:
        return 1
    print(f"check-stub-rows: none of the {len(names)} Stub rows of {args.table} is defined in the tree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
