#!/usr/bin/env python3
"""Fails when a row of a service table has drifted from the tree.

A service table (Runtime/Player/PlayerServices.inc) lists the operations the
player calls, each "Real" (the engine's own function, bound in the table's
Real file) or "NoWork" (the operation has nothing to do in this player; the
player takes a fallback). Comment lines directly above a NoWork row may name
its owners:

  // idle: A, B::C                  owners defined with empty bodies
  // unused: A                      free functions nothing calls outside their files

A NoWork row has drifted when the tree defines its operation (a free function
or a class member of the row's name), when an idle owner is missing or its
body does something, or when something calls an unused function. A row of
any other kind fails. The check reads every source under Runtime/ and
Platform/ outside Tests/ folders and outside the table's own files, comments
left out.

  scripts/check-stub-rows.py [--root DIR] [--table FILE] [--macro NAME] [--skip FILE]...
"""
import argparse
import os
import re
import sys

SOURCE_ENDINGS = (".cpp", ".c", ".h", ".hpp", ".inc", ".mm")
# Words that begin a statement, not a definition or declaration.
STATEMENT_WORDS = ("return", "else", "case", "new", "delete", "throw", "co_return")
ANNOTATIONS = ("idle", "unused")


def table_rows(table, macro):
    """(kind, name, {annotation: [names]}, line) of each row of the table."""
    rows = []
    row_pattern = re.compile(r"^\s*" + re.escape(macro) + r"\(\s*(\w+)\s*,\s*[^,]+,\s*(\w+)\s*,")
    note_pattern = re.compile(r"^\s*//\s*(" + "|".join(ANNOTATIONS) + r"):\s*(.*)$")
    notes = {}
    with open(table, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            row = row_pattern.match(line)
            if row:
                rows.append((row.group(1), row.group(2), notes, number))
                notes = {}
                continue
            note = note_pattern.match(line)
            if note:
                names = [n.strip() for n in note.group(2).split(",") if n.strip()]
                notes.setdefault(note.group(1), []).extend(names)
            elif not line.strip().startswith("//"):
                notes = {}
    return rows


def strip_comments(text):
    """The text with comments blanked (line breaks kept, so line numbers hold)."""
    def blank(match):
        text = match.group(0)
        if text.startswith("/"):
            return re.sub(r"[^\n]", " ", text)
        return text
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', blank, text, flags=re.S)


def definitions(text, qualified):
    """(start of the name, index of the body's opening brace) of each definition
    of qualified ("Name", any class or namespace prefix allowed, or "Class::Name")."""
    if "::" in qualified:
        name_pattern = re.escape(qualified)
    else:
        name_pattern = r"(?:\w+::)*" + re.escape(qualified)
    # A return type (words, pointers, references, templates), the name, a
    # parameter list without statements in it, then the body.
    pattern = re.compile(
        r"(?:^|\n)[ \t]*((?:[\w<>,\*&:]+[ \t\*&]+)+)(" + name_pattern +
        r")[ \t]*\((?:[^;{}()]|\([^;{}()]*\))*\)[ \t\n]*(?:const[ \t\n]*)?(?:noexcept[ \t\n]*)?(?:override[ \t\n]*)?\{")
    found = []
    for m in pattern.finditer(text):
        head = m.group(1).split()[0]
        if head in STATEMENT_WORDS:
            continue
        found.append((m.start(2), m.end() - 1))
    return found


def inline_member_definitions(text, qualified):
    """Definitions of Class::Name written inside the class body."""
    if "::" not in qualified:
        return []
    klass, member = qualified.rsplit("::", 1)
    klass = klass.rsplit("::", 1)[-1]
    found = []
    for m in re.finditer(r"\b(?:class|struct)\s+" + re.escape(klass) + r"\b[^;{]*\{", text):
        body_end = matching_brace(text, m.end() - 1)
        body = text[m.end():body_end]
        for start, brace in definitions(body, member):
            found.append((m.end() + start, m.end() + brace))
    return found


def matching_brace(text, open_index):
    depth = 0
    for i in range(open_index, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i
    return len(text)


def calls(text, name):
    """Places where text calls the free function name (not a member, a
    definition or a declaration)."""
    found = []
    for m in re.finditer(r"\b" + re.escape(name) + r"\s*\(", text):
        before = text[:m.start()]
        if re.search(r"(?:\.|->|::)\s*$", before):
            continue
        # A return type before the name (on the same line): a definition or declaration.
        word = re.search(r"([\w>]+)[\*&]*[ \t][ \t\*&]*$", before)
        if word and word.group(1) not in STATEMENT_WORDS:
            continue
        found.append(m.start())
    return found


def line_of(text, index):
    return text.count("\n", 0, index) + 1


def sources(root, skip):
    for top in ("Runtime", "Platform"):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if d != "Tests")
            for file_name in sorted(files):
                if not file_name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.relpath(os.path.join(folder, file_name), root)
                if path in skip:
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    yield path, strip_comments(f.read())


def check(root, table, macro, skip):
    """The problems, one line each."""
    rows = [row for row in table_rows(os.path.join(root, table), macro) if row[0] != "Real"]
    if not rows:
        return [], 0
    texts = list(sources(root, skip))
    problems = []

    def defined(qualified):
        out = []
        for path, text in texts:
            key = qualified.rsplit("::", 1)[-1]
            if key not in text:
                continue
            for start, brace in definitions(text, qualified) + inline_member_definitions(text, qualified):
                out.append((path, text, start, brace))
        return out

    for kind, name, notes, row_line in rows:
        for path, text, start, _ in defined(name):
            problems.append(f"{path}:{line_of(text, start)}: defines {name}, a {kind} row of {table}: make the row Real")
        if kind == "NoWork":
            for owner in notes.get("idle", []):
                found = defined(owner)
                if not found:
                    problems.append(f"{table}:{row_line}: the NoWork row {name} names {owner}, which the tree "
                                    f"does not define")
                for path, text, start, brace in found:
                    body = text[brace + 1:matching_brace(text, brace)]
                    if body.strip():
                        problems.append(f"{path}:{line_of(text, start)}: {owner}, the owner of the NoWork row "
                                        f"{name} of {table}, now does work: make the row Real")
            for function in notes.get("unused", []):
                homes = {os.path.splitext(path)[0] for path, _, _, _ in defined(function)}
                if not homes:
                    problems.append(f"{table}:{row_line}: the NoWork row {name} names {function}, which the tree "
                                    f"does not define")
                for path, text in texts:
                    if os.path.splitext(path)[0] in homes or function not in text:
                        continue
                    for index in calls(text, function):
                        problems.append(f"{path}:{line_of(text, index)}: calls {function}, which the NoWork row "
                                        f"{name} of {table} takes as unused: make the row Real")
        if kind != "NoWork":
            problems.append(f"{table}:{row_line}: the row {name} has the kind {kind}, not Real or NoWork")
    return problems, len(rows)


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
    problems, count = check(root, args.table, args.macro, skip)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"check-stub-rows: the {count} rows of {args.table} that are not Real agree with the tree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
