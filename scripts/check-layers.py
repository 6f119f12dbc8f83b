#!/usr/bin/env python3
"""Checks that every library includes and depends only downward.

Reads the layer table (cmake/Layers.cmake) and the pairs still being
untangled (cmake/LayerDebt.cmake). Fails, printing each offending line, when
- a library's source includes a "Runtime/..." or "Platform/..." header of a
  higher library (or of another library of its own level, outside a group),
- a test source includes such a header that is not a test-support header
  (any header below some library's Tests/ folder),
- an orvel_add_area call names a higher library in DEPS or TEST_DEPS,
- a test program names a test-support library of a higher level (the level of
  the area it supports, <Area>TestSupport, else of the library whose folder
  adds it; the tests' harness OrvelTestSupport excepted): in TEST_DEPS, a
  target_link_libraries or link_libraries call, a fuzz target's LIBRARIES, or
  through a test function of cmake/ that links it (orvel_add_managed_tests),
- a target_link_libraries call links a library of the table to a higher one
  (a link its DEPS would not show),
- a test program or fuzz target built in a library's folder links a library
  of the table above that library's level (in a target_link_libraries or
  link_libraries call or a fuzz target's LIBRARIES), or gets a test-support
  library of a higher level through a function of cmake/ that links it into
  every program whose link closure holds the libraries it names (the
  file-system environments of orvel_add_file_system_test_environment), or compiles a source of a higher
  library's folder (named from the root, or through a function of cmake/ that
  adds one to every program it makes, as orvel_add_fuzz_target does),
- a library of the table, a test-support library or a program built in a
  library's folder reaches a library of a higher level through the libraries
  it links (a whole link closure: a test-support library's own links, a
  folder's link_libraries, the tests' harness excepted),
- such a closure holds a library that gets no level (no row, built in no
  library's folder),
unless the pair is listed in the debt file. A listed pair that no longer
occurs fails too, so that the list only shrinks.

  scripts/check-layers.py [--root DIR] [--write-debt]
  scripts/check-layers.py [--root DIR] --symbols BUILD_DIR
  scripts/check-layers.py [--root DIR] --links BUILD_DIR

--write-debt rewrites the debt file with the pairs that occur now.
--symbols checks the built library archives instead: every symbol an archive
leaves undefined that another library of the table defines must be defined by
a library it may depend on (its own level's group, a lower level; a
test-support library also by the library it supports). It catches what the
include lines do not show: a lower library calling a function that only a
higher one defines, behind a declaration of its own.
--links checks the links CMake generated in a configured tree (its
build.ninja) instead, which the text of the CMake files may not show (a
function of cmake/ that links a library into the target it is given, objects
added through target_sources): every library on a program's or shared
library's link line, in a library's link closure (the libraries CMake builds
before its objects) or whose objects a target takes, and every source a
target compiles (its unity batches' members), must be of its level or below.
A target's level is its row's, else that of the library whose folder builds
it, else the area's a <Area>Tests program or <Area>TestSupport library is
named for; a library without one may be linked only by targets without one.
What the tests' harness links and the global operator new and delete every
executable gets are exempt, as in the closures above.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

SOURCE_ENDINGS = (".cpp", ".c", ".h", ".hpp", ".inc", ".mm", ".y", ".l")
INCLUDE = re.compile(r'^\s*#\s*include\s*"((?:Runtime|Platform)/[^"]+)"')
ROW = re.compile(r'^\s*"(\S+)\s+(\S+)\s+(\S+)\s+(\S+)"')
GROUP_NAME = re.compile(r'^\s*"(\S+)\s+([^"]+)"')
PAIR = re.compile(r'^\s*"(\S+)\s+(\S+)"')
AREA_CALL = re.compile(r"orvel_add_area\((.*?)\)", re.S)
LINK_CALL = re.compile(r"target_link_libraries\((.*?)\)", re.S)
AREA_KEYWORDS = {"DEPS", "PLATFORM_LIBS", "TEST_DEPS", "TEST_SUPPORT"}
ADD_SUPPORT = re.compile(r"add_library\((\w+TestSupport)\b")
FOLDER_LINK = re.compile(r"(?<![\w_])link_libraries\((.*?)\)", re.S)
FUZZ_CALL = re.compile(r"orvel_add_fuzz_target\((\w+)(.*?)\)", re.S)
FUNCTION = re.compile(r"function\((\w+)(.*?)endfunction\(\)", re.S)
SET_CALL = re.compile(r"(?<![\w_])set\((\w+)((?:\s+[^\s()]+)*)\s*\)")
IN_CLOSURE = re.compile(r'(NOT\s+)?"(\w+)"\s+IN_LIST\s+closure')
ENVIRONMENT_LINK = re.compile(r"target_link_libraries\(\$\{\w+\}\s+PRIVATE\s+(\w+TestSupport)\)")
READ_PROPERTY = re.compile(r"get_property\(\w+\s+GLOBAL\s+PROPERTY\s+(\w+)\)")
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE"}
# The test main and harness under every test program, whatever its level.
TEST_HARNESS = "OrvelTestSupport"
# The global operator new and delete linked into every executable (orvel_link_executable).
NEW_DELETE = "OrvelNewDelete"


def read_list(path, name, pattern):
    """The quoted rows of set(<name> ...) in a CMake file, matched by pattern."""
    rows, inside = [], False
    for line in open(path, encoding="utf-8"):
        if not inside and re.match(r"\s*set\(" + name + r"\b", line):
            inside = True
            continue
        if inside:
            if line.strip().startswith(")"):
                break
            m = pattern.match(line)
            if m:
                rows.append(m.groups())
    return rows


class Layers:
    def __init__(self, root):
        self.root = root
        table = os.path.join(root, "cmake/Layers.cmake")
        self.levels, self.level_of, self.folder_of = [], {}, {}
        self.rows = read_list(table, "ORVEL_LAYERS", ROW)
        for _, level, library, folder in self.rows:
            if level not in self.levels:
                self.levels.append(level)
            self.level_of[library] = self.levels.index(level)
            self.folder_of[library] = folder
        self.group_names = read_list(table, "ORVEL_LAYER_GROUP_NAMES", GROUP_NAME)
        same_level = read_list(table, "ORVEL_LAYER_SAME_LEVEL", PAIR)
        self.same_level = {frozenset(g) for g in same_level}
        self.debt_path = os.path.join(root, "cmake/LayerDebt.cmake")
        self.debt = set(read_list(self.debt_path, "ORVEL_LAYER_DEBT", PAIR)) if os.path.exists(self.debt_path) else set()
        # A row is active once its folder builds a library of its own; until
        # then its files belong to the enclosing library.
        self.active = {lib: f for lib, f in self.folder_of.items()
                       if os.path.exists(os.path.join(root, f, "CMakeLists.txt"))}
        self.by_folder = sorted(((f, lib) for lib, f in self.active.items()), key=lambda x: -len(x[0]))

    def library_of(self, path):
        """(library, is_test) for a path relative to the root, or (None, False)."""
        for folder, library in self.by_folder:
            if path.startswith(folder + "/"):
                rest = path[len(folder) + 1:]
                return library, rest.startswith("Tests/") or "/Tests/" in rest
        return None, False

    def allowed(self, source, target):
        if source == target:
            return True
        if target not in self.level_of or source not in self.level_of:
            return True
        ls, lt = self.level_of[source], self.level_of[target]
        if lt < ls:
            return True
        return lt == ls and frozenset((source, target)) in self.same_level


def check_groups(root, layers):
    """The rows name their groups in ORVEL_LAYER_GROUP_NAMES's order, each
    group's levels consecutive and no level in two groups; the README's Layout
    paragraph names the groups in the same words and order."""
    problems = []
    order = [name for name, _ in layers.group_names]
    group_of_level, seen = {}, []
    for group, level, library, _ in layers.rows:
        if group not in order:
            problems.append(f"cmake/Layers.cmake: {library}'s group {group} is not in ORVEL_LAYER_GROUP_NAMES")
            continue
        if group_of_level.setdefault(level, group) != group:
            problems.append(f"cmake/Layers.cmake: level {level} is in groups {group_of_level[level]} and {group}")
        if not seen or seen[-1] != group:
            if group in seen:
                problems.append(f"cmake/Layers.cmake: {library} is in group {group}, which ended above "
                                f"{seen[-1]}: a group's levels are consecutive")
            seen.append(group)
    for name in order:
        if name not in seen:
            problems.append(f"cmake/Layers.cmake: no row is in group {name}")
    # Every library has a folder of its own: a reader of an include line then
    # knows which library it names.
    for _, _, library, folder in layers.rows:
        for _, _, other, other_folder in layers.rows:
            if other != library and folder.startswith(other_folder + "/"):
                problems.append(f"cmake/Layers.cmake: {library}'s folder {folder} lies inside {other}'s folder "
                                f"{other_folder}: give it a folder of its own")
    if [g for g in order if g in seen] != [g for g in seen if g in order]:
        problems.append(f"cmake/Layers.cmake: the rows name the groups in the order {' '.join(seen)}, "
                        f"not as ORVEL_LAYER_GROUP_NAMES does")
    readme = os.path.join(root, "README.md")
    if os.path.exists(readme) and layers.group_names:
        text = open(readme, encoding="utf-8").read()
        start = text.find("## Layout")
        paragraph = " ".join(text[start:].split("\n\n")[1].split()) if start >= 0 else ""
        position = 0
        for name, words in layers.group_names:
            found = paragraph.find(words, position)
            if found < 0:
                problems.append(f"README.md: the Layout paragraph does not name the group {name} "
                                f"(\"{words}\") after the groups below it")
            else:
                position = found + len(words)
    return problems


def area_calls(root):
    """(library, folder, deps, test deps) of every orvel_add_area call."""
    for top in ("Runtime", "Platform", "Tests"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            if "CMakeLists.txt" not in files:
                continue
            text = open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8").read()
            text = re.sub(r"#.*", "", text)
            for m in AREA_CALL.finditer(text):
                words = m.group(1).split()
                name, key, deps, test_deps = words[0], None, [], []
                for w in words[1:]:
                    if w in AREA_KEYWORDS:
                        key = w
                    elif key == "DEPS":
                        deps.append(w)
                    elif key == "TEST_DEPS":
                        test_deps.append(w)
                yield name, os.path.relpath(folder, root), deps, test_deps


def link_calls(root):
    """(folder, library, named libraries) of every target_link_libraries call,
    which can add a link that the area's DEPS do not show."""
    for top in ("Runtime", "Platform", "Tests"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            if "CMakeLists.txt" not in files:
                continue
            text = open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8").read()
            text = re.sub(r"#.*", "", text)
            for m in LINK_CALL.finditer(text):
                words = m.group(1).split()
                targets = [w for w in words[1:] if w not in ("PUBLIC", "PRIVATE", "INTERFACE")]
                yield os.path.relpath(folder, root), words[0], targets


def cmake_files(root):
    """(folder relative to the root, text without comments) of every CMakeLists.txt."""
    for top in ("Runtime", "Platform", "Tests"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            if "CMakeLists.txt" in files:
                text = open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8").read()
                yield os.path.relpath(folder, root), re.sub(r"#.*", "", text)


def cmake_module_texts(root):
    """The text without comments of every module of cmake/ (*.cmake), in name order."""
    folder = os.path.join(root, "cmake")
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else ():
        if name.endswith(".cmake"):
            yield re.sub(r"#.*", "", open(os.path.join(folder, name), encoding="utf-8").read())


def test_support_owners(root, layers):
    """The library whose level each test-support library has."""
    owners = {}
    for folder, text in cmake_files(root):
        for m in ADD_SUPPORT.finditer(text):
            owners[m.group(1)] = layers.library_of(folder + "/CMakeLists.txt")[0]
    for library in layers.level_of:
        if library.endswith("TestSupport"):
            owners[library] = library
        owners.setdefault(library + "TestSupport", library)
    return owners


def test_function_supports(root):
    """The test-support libraries each test function of cmake/ links into its program."""
    supports = {}
    for text in cmake_module_texts(root):
        for m in FUNCTION.finditer(text):
            found = sorted({w for w in re.findall(r"\w+TestSupport\b", m.group(2))})
            if found:
                supports[m.group(1)] = found
    return supports


def test_support_uses(root, layers):
    """(folder, program, test-support library) for every naming of a test-support
    library by a test program built in a library's folder."""
    functions = test_function_supports(root)
    for folder, text in cmake_files(root):
        if layers.library_of(folder + "/CMakeLists.txt")[0] is None:
            continue
        for m in AREA_CALL.finditer(text):
            words, key = m.group(1).split(), None
            for w in words[1:]:
                if w in AREA_KEYWORDS:
                    key = w
                elif key == "TEST_DEPS" and w.endswith("TestSupport"):
                    yield folder, words[0] + "Tests", w
        for m in LINK_CALL.finditer(text):
            words = m.group(1).split()
            if words[0] in layers.level_of or words[0].endswith("TestSupport"):
                continue
            # A program named by a variable (a loop's) goes by its folder.
            program = folder if "$" in words[0] else words[0]
            for w in words[1:]:
                if w.endswith("TestSupport"):
                    yield folder, program, w
        for m in FOLDER_LINK.finditer(text):
            for w in m.group(1).split():
                if w.endswith("TestSupport"):
                    yield folder, folder, w
        for m in FUZZ_CALL.finditer(text):
            for w in m.group(2).split():
                if w.endswith("TestSupport"):
                    yield folder, m.group(1), w
        for function, supports in functions.items():
            for m in re.finditer(r"\b" + function + r"\((\w+)", text):
                for w in supports:
                    yield folder, m.group(1), w


def expand(words, variables):
    """words with each ${variable} of the file replaced by its words."""
    out = []
    for w in words:
        m = re.fullmatch(r"\$\{(\w+)\}", w)
        out += variables[m.group(1)] if m and m.group(1) in variables else [w]
    return out


def file_variables(text):
    """The words each set() call of a CMakeLists.txt gives its variable (the last call wins)."""
    variables = {}
    for m in SET_CALL.finditer(text):
        variables[m.group(1)] = expand(m.group(2).split(), variables)
    return variables


def fuzz_libraries(arguments):
    """The LIBRARIES words of an orvel_add_fuzz_target call's arguments."""
    found, inside = [], False
    for w in arguments.split():
        if w in ("SOURCES", "LIBRARIES", "CORPUS", "HOSTILE_INPUTS", "WRITTEN_SEEDS", "HALT_ON_UNDEFINED_BEHAVIOUR"):
            inside = w == "LIBRARIES"
        elif inside:
            found.append(w)
    return found


def program_links(root, layers):
    """(folder, program, named libraries) of every program, fuzz target or other
    target that is not a library of the table, built in a library's folder."""
    for folder, text in cmake_files(root):
        if layers.library_of(folder + "/CMakeLists.txt")[0] is None:
            continue
        variables = file_variables(text)
        for m in LINK_CALL.finditer(text):
            words = expand(m.group(1).split(), variables)
            if not words or words[0] in layers.level_of or words[0].endswith("TestSupport"):
                continue
            program = folder if "$" in words[0] else words[0]
            yield folder, program, [w for w in words[1:] if w not in LINK_KEYWORDS]
        for m in FOLDER_LINK.finditer(text):
            yield folder, folder, expand(m.group(1).split(), variables)
        for m in FUZZ_CALL.finditer(text):
            yield folder, m.group(1), expand(fuzz_libraries(m.group(2)), variables)


def root_variables(root):
    """The source paths, relative to the root, that the set() calls of cmake/ give their variables."""
    paths = {}
    for text in cmake_module_texts(root):
        for m in re.finditer(r'(?<![\w_])set\((\w+)\s+"\$\{CMAKE_CURRENT_LIST_DIR\}/\.\./([^"$]+)"\)', text):
            paths[m.group(1)] = m.group(2)
    return paths


def rooted_path(word):
    """The path relative to the root of a word naming a file from the root, else None."""
    m = re.fullmatch(r'"?\$\{(?:CMAKE_SOURCE_DIR|PROJECT_SOURCE_DIR|ORVEL_ROOT)\}/([^"$]+)"?', word)
    return m.group(1) if m else None


def program_sources(root, layers):
    """(folder, program, source path relative to the root) for every source named
    from the root, or added by a function of cmake/, of a program built in a
    library's folder."""
    paths = root_variables(root)
    added = {}
    for text in cmake_module_texts(root):
        for m in FUNCTION.finditer(text):
            for e in re.finditer(r"add_executable\(([^)]*)\)", m.group(2)):
                for v in re.findall(r"\$\{(\w+)\}", e.group(1)):
                    if v in paths:
                        added.setdefault(m.group(1), set()).add(paths[v])
    for folder, text in cmake_files(root):
        if layers.library_of(folder + "/CMakeLists.txt")[0] is None:
            continue
        variables = file_variables(text)
        for m in re.finditer(r"add_executable\(([^)]*)\)", text):
            words = expand(m.group(1).split(), variables)
            for w in words[1:]:
                if rooted_path(w):
                    yield folder, words[0], rooted_path(w)
        for m in FUZZ_CALL.finditer(text):
            for w in expand(m.group(2).split(), variables):
                if rooted_path(w):
                    yield folder, m.group(1), rooted_path(w)
        for function, sources in added.items():
            for m in re.finditer(r"\b" + function + r"\((\w+)", text):
                for source in sorted(sources):
                    yield folder, m.group(1), source


def environment_functions(root):
    """(function, test-support library, libraries the closure must hold, global
    properties whose programs it skips) of every function of cmake/ that links a
    test-support library into each program whose link closure holds some libraries."""
    for text in cmake_module_texts(root):
        for m in FUNCTION.finditer(text):
            link = ENVIRONMENT_LINK.search(m.group(2))
            needed = [lib for negated, lib in IN_CLOSURE.findall(m.group(2)) if not negated]
            if link and needed:
                yield m.group(1), link.group(1), needed, READ_PROPERTY.findall(m.group(2))


def link_words(words):
    """The library names among a link call's words: keywords dropped, the
    generator expressions that name a target ($<TARGET_OBJECTS:X>,
    $<LINK_ONLY:X>) unwrapped."""
    out = []
    for w in words:
        m = re.fullmatch(r"\$<(?:TARGET_OBJECTS|LINK_ONLY):(\w+)>", w)
        if m:
            out.append(m.group(1))
        elif w not in LINK_KEYWORDS:
            out.append(w)
    return out


def link_graph(root, layers):
    """What every target links directly (the areas' DEPS, the target_link_libraries
    calls, the fuzz targets' LIBRARIES, the area test programs with the test
    dependencies other folders add to them, a folder's link_libraries for the
    programs below it), the test programs among the targets with the folder
    that builds each, and the libraries (add_library) with the folder that
    builds each. A target named by a variable (a loop's or a function's of the
    folder) is known by its folder."""
    links, programs, libraries = {}, {}, {}
    folder_links, added_test_deps, area_programs = [], {}, set()
    functions = test_function_supports(root)
    for folder, text in cmake_files(root):
        variables = file_variables(text)
        for m in AREA_CALL.finditer(text):
            words, key, deps, test_deps, support = m.group(1).split(), None, [], [], False
            for w in words[1:]:
                if w in AREA_KEYWORDS:
                    key = w
                    support = support or w == "TEST_SUPPORT"
                elif key == "DEPS":
                    deps.append(w)
                elif key == "TEST_DEPS":
                    test_deps.append(w)
            name = words[0]
            links.setdefault(name, set()).update(deps)
            libraries.setdefault(name, folder)
            tests = os.path.join(root, folder, "Tests")
            if os.path.isdir(tests) and any(f.endswith(".cpp") for f in os.listdir(tests)):
                program = name + "Tests"
                links.setdefault(program, set()).update([name, TEST_HARNESS] + test_deps
                                                        + ([name + "TestSupport"] if support else []))
                programs[program] = folder
                area_programs.add(program)
            if support:
                links.setdefault(name + "TestSupport", set()).add(name)
                libraries.setdefault(name + "TestSupport", folder)
        for m in LINK_CALL.finditer(text):
            words = expand(m.group(1).split(), variables)
            if not words:
                continue
            target = folder if "$" in words[0] else words[0]
            links.setdefault(target, set()).update(link_words(words[1:]))
        for m in re.finditer(r"add_executable\((\S+)", text):
            program = expand([m.group(1)], variables)[0]
            programs.setdefault(folder if "$" in program else program, folder)
        for m in re.finditer(r"add_library\((\S+)", text):
            library = expand([m.group(1)], variables)[0]
            if "$" not in library:
                libraries.setdefault(library, folder)
        for m in FOLDER_LINK.finditer(text):
            folder_links.append((folder, link_words(expand(m.group(1).split(), variables))))
        for m in re.finditer(r"set_property\(GLOBAL\s+APPEND\s+PROPERTY\s+ORVEL_AREA_TEST_DEPS_(\w+)((?:\s+[^\s()]+)*)\)",
                             text):
            added_test_deps.setdefault(m.group(1) + "Tests", set()).update(link_words(m.group(2).split()))
        for m in re.finditer(r"orvel_add_fuzz_target\((\S+)(.*?)\)", text, re.S):
            name = expand([m.group(1)], variables)[0]
            program = folder if "$" in name else name
            links.setdefault(program, set()).update(expand(fuzz_libraries(m.group(2)), variables))
            programs[program] = folder
        for function, supports in functions.items():
            for m in re.finditer(r"\b" + function + r"\((\w+)(.*?)\)", text, re.S):
                words, deps, key = m.group(2).split(), [], None
                for w in words:
                    if w.isupper():
                        key = w
                    elif key == "DEPS":
                        deps.append(w)
                links.setdefault(m.group(1), set()).update(supports + [TEST_HARNESS] + deps)
                programs[m.group(1)] = folder
    # Only an area's own test program reads the test dependencies other folders add.
    for program, deps in added_test_deps.items():
        if program in area_programs:
            links.setdefault(program, set()).update(deps)
    # link_libraries links every program made after it in its folder and below.
    for folder, names in folder_links:
        for program, program_folder in programs.items():
            if program_folder == folder or program_folder.startswith(folder + "/"):
                links.setdefault(program, set()).update(names)
    return links, programs, libraries


def closure(links, target):
    found, pending = set(), [target]
    while pending:
        item = pending.pop()
        if item not in found:
            found.add(item)
            pending += links.get(item, ())
    return found


def reached_through(links, start):
    """Every target start links, directly or through others, with the target
    before it on a shortest chain of links from start (None for start)."""
    before, pending = {start: None}, [start]
    while pending:
        following = []
        for item in pending:
            for target in sorted(links.get(item, ())):
                if target not in before:
                    before[target] = item
                    following.append(target)
        pending = following
    return before


def chain_to(before, target):
    """The chain of links from the start of reached_through to target."""
    chain = [target]
    while before[chain[-1]] is not None:
        chain.append(before[chain[-1]])
    return " -> ".join(reversed(chain))


def closure_uses(root, layers, owners):
    """(folder, source, level library, target, owner, chain) for everything a
    library of the table, a test-support library or a program built in a
    library's folder links, directly or through others, and for the targets
    without a level among them (owner None): a library built outside every
    library's folder, with no row of its own."""
    links, programs, libraries = link_graph(root, layers)
    # The tests' harness starts the engine's memory manager under every test
    # program, whatever its level: what it links is the harness's own.
    links = {target: names for target, names in links.items() if target != TEST_HARNESS}
    sources = {}
    for library, folder in libraries.items():
        if library in layers.level_of:
            sources[library] = (folder, library)
        elif library in owners and owners[library] is not None:
            sources[library] = (folder, owners[library])
    for program, folder in programs.items():
        level_library = layers.library_of(folder + "/CMakeLists.txt")[0]
        if level_library is not None:
            sources.setdefault(program, (folder, level_library))
    for source, (folder, level_library) in sorted(sources.items()):
        before = reached_through(links, source)
        for target in sorted(before):
            if target in (source, TEST_HARNESS):
                continue
            if target in layers.level_of:
                owner = target
            elif target in owners and owners[target] is not None:
                owner = owners[target]
            elif target in libraries:
                owner = layers.library_of(libraries[target] + "/CMakeLists.txt")[0]
                if owner is None:
                    yield folder, source, level_library, target, None, chain_to(before, target)
                    continue
            else:
                continue  # a system library or imported target
            if not layers.allowed(level_library, owner):
                yield folder, source, level_library, target, owner, chain_to(before, target)


def environment_uses(root, layers):
    """(folder, program, test-support library, function) for every test program
    built in a library's folder that a function of cmake/ links a test-support
    library into."""
    environments = list(environment_functions(root))
    if not environments:
        return
    skipped = {}
    for _, text in cmake_files(root):
        for m in re.finditer(r"set_property\(GLOBAL\s+APPEND\s+PROPERTY\s+(\w+)((?:\s+[^\s()]+)*)\)", text):
            skipped.setdefault(m.group(1), set()).update(m.group(2).split())
    links, programs, _ = link_graph(root, layers)
    for program, folder in sorted(programs.items()):
        if layers.library_of(folder + "/CMakeLists.txt")[0] is None:
            continue
        reached = closure(links, program)
        for function, support, needed, properties in environments:
            if support in reached or any(program in skipped.get(p, ()) for p in properties):
                continue
            if all(lib in reached for lib in needed):
                yield folder, program, support, function


def check(root):
    layers = Layers(root)
    problems, seen = check_groups(root, layers), set()

    def edge(source, target, where):
        pair = (source, target)
        if pair in layers.debt:
            seen.add(pair)
            return
        problems.append(where)
        seen.add(pair)

    for library, folder, deps, test_deps in area_calls(root):
        if library not in layers.level_of:
            problems.append(f"{folder}/CMakeLists.txt: {library} is not in the layer table (cmake/Layers.cmake)")
            continue
        if layers.folder_of[library] != folder:
            problems.append(f"{folder}/CMakeLists.txt: {library} is in the layer table with folder "
                            f"{layers.folder_of[library]}")
        for dep in deps:
            if not layers.allowed(library, dep):
                edge(library, dep, f"{folder}/CMakeLists.txt: {library} DEPS {dep} (a higher level)")
        for dep in test_deps:
            if dep.endswith("TestSupport"):
                continue  # checked below with the other namings of test-support libraries
            if not layers.allowed(library, dep):
                edge(library + "Tests", dep, f"{folder}/CMakeLists.txt: {library} TEST_DEPS {dep} (a higher level)")

    owners = test_support_owners(root, layers)
    for folder, program, support in test_support_uses(root, layers):
        level_library = layers.library_of(folder + "/CMakeLists.txt")[0]
        owner = owners.get(support)
        if support == TEST_HARNESS or owner is None or layers.allowed(level_library, owner):
            continue
        edge(program, support, f"{folder}/CMakeLists.txt: {program} ({level_library}'s level) names {support} "
                               f"({owner}'s level, higher)")

    for folder, program, support, function in environment_uses(root, layers):
        level_library = layers.library_of(folder + "/CMakeLists.txt")[0]
        owner = owners.get(support)
        if owner is None or layers.allowed(level_library, owner):
            continue
        edge(program, support, f"{folder}/CMakeLists.txt: {program} ({level_library}'s level) gets {support} "
                               f"({owner}'s level, higher) through {function}")

    for folder, program, targets in program_links(root, layers):
        level_library = layers.library_of(folder + "/CMakeLists.txt")[0]
        for target in targets:
            if target.endswith("TestSupport") or target not in layers.level_of:
                continue  # test support is checked above
            if not layers.allowed(level_library, target):
                edge(program, target, f"{folder}/CMakeLists.txt: {program} ({level_library}'s level) links "
                                      f"{target} (a higher level)")

    for folder, program, source in program_sources(root, layers):
        level_library = layers.library_of(folder + "/CMakeLists.txt")[0]
        owner = layers.library_of(source)[0]
        if owner is None or owner == TEST_HARNESS or layers.allowed(level_library, owner):
            continue
        edge(program, owner, f"{folder}/CMakeLists.txt: {program} ({level_library}'s level) compiles {source} "
                             f"({owner}'s folder, a higher level)")

    for folder, library, targets in link_calls(root):
        if library not in layers.level_of or library.endswith("TestSupport"):
            continue
        for target in targets:
            if target in layers.level_of and target != library and not layers.allowed(library, target):
                edge(library, target, f"{folder}/CMakeLists.txt: {library} links {target} (a higher level)")

    for top in ("Runtime", "Platform", "Tests/Support"):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                source, is_test = layers.library_of(path)
                if source is None:
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target, target_is_test = layers.library_of(m.group(1))
                        if target is None:
                            continue
                        if is_test:
                            if target_is_test or layers.allowed(source, target):
                                continue
                            edge(source + "Tests", target, f"{path}:{number}: {m.group(0).strip()}")
                        elif target_is_test and target != source:
                            problems.append(f"{path}:{number}: {m.group(0).strip()} (a test header in a library)")
                        elif not layers.allowed(source, target):
                            edge(source, target, f"{path}:{number}: {m.group(0).strip()}")
    # Whole link closures: what a library or program gets through the
    # libraries it links (a test-support library's own links, a library
    # without a level) is judged as if it linked it itself.
    unlevelled = set()
    for folder, source, level_library, target, owner, chain in closure_uses(root, layers, owners):
        if owner is None:
            if target not in unlevelled:
                unlevelled.add(target)
                problems.append(f"{source} ({level_library}'s level, {folder}/CMakeLists.txt) links {target}, "
                                f"which gets no level (no row in cmake/Layers.cmake, and it is built in no "
                                f"library's folder): {chain}")
            continue
        if (source, target) in seen:
            continue
        edge(source, target, f"{folder}/CMakeLists.txt: {source} ({level_library}'s level) reaches {target} "
                             f"({owner}'s level, higher): {chain}")
    return layers, problems, seen


def archive_symbols(path):
    """(defined, undefined) global symbols of a static library archive."""
    out = subprocess.run(["nm", "-g", "--format=posix", path], capture_output=True, text=True, check=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2:
            continue  # an archive member's header line
        name, kind = parts[0], parts[1]
        if kind == "U":
            undefined.add(name)
        elif kind not in ("w", "v"):
            defined.add(name)
    return defined, undefined - defined


def symbol_library_level(layers, name):
    """The level of an archive's library: its table row, or for <Area>TestSupport its area's."""
    if name in layers.level_of:
        return layers.level_of[name]
    if name.endswith("TestSupport") and name[: -len("TestSupport")] in layers.level_of:
        return layers.level_of[name[: -len("TestSupport")]]
    return None


def supported_area(layers, name):
    """The library an <Area>TestSupport archive without a row of its own supports; None otherwise."""
    if name in layers.level_of or not name.endswith("TestSupport"):
        return None
    area = name[: -len("TestSupport")]
    return area if area in layers.level_of else None


def symbol_allowed(layers, source, target):
    """Whether source's archive may use a symbol that target's archive defines."""
    source_area = supported_area(layers, source)
    target_area = supported_area(layers, target)
    if target_area is not None:
        # Test-support code serves tests only: only other test-support code may call it.
        if source_area is None and not source.endswith("TestSupport"):
            return False
        return symbol_allowed(layers, source, target_area)
    if source_area is not None:
        return target == source_area or layers.allowed(source_area, target)
    return layers.allowed(source, target)


def check_symbols(root, build):
    """Upward symbol references of the built archives below build."""
    layers = Layers(root)
    archives = {}
    for folder, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if d != "CMakeFiles" and not d.startswith("_deps")]
        for name in files:
            m = re.match(r"lib(\w+)\.a$", name)
            if m and symbol_library_level(layers, m.group(1)) is not None:
                archives.setdefault(m.group(1), os.path.join(folder, name))
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        symbols = dict(zip(archives, pool.map(archive_symbols, archives.values())))
    definers = {}
    for library, (defined, _) in symbols.items():
        for symbol in defined:
            definers.setdefault(symbol, []).append(library)
    problems, seen = [], set()
    for library in sorted(symbols, key=lambda l: (symbol_library_level(layers, l), l)):
        upward = {}
        for symbol in symbols[library][1]:
            found = [d for d in definers.get(symbol, ()) if d != library]
            if not found or any(symbol_allowed(layers, library, d) for d in found):
                continue
            target = min(found, key=lambda d: symbol_library_level(layers, d))
            upward.setdefault(target, []).append(symbol)
        for target, names in sorted(upward.items()):
            pair = (library, target)
            seen.add(pair)
            if pair in layers.debt:
                continue
            names = sorted(names)
            shown = subprocess.run(["c++filt"], input="\n".join(names[:3]), capture_output=True,
                                   text=True).stdout.split("\n")[:3]
            more = f" and {len(names) - 3} more" if len(names) > 3 else ""
            problems.append(f"{archives[library]}: {library} uses {len(names)} symbols only {target} (a higher "
                            f"level) defines: {'; '.join(s for s in shown if s)}{more}")
    return layers, problems, seen, len(archives)

# The statements of a configured tree's build.ninja that the link check reads.
NINJA_TARGET = re.compile(r"^# (?:Object|Link) build statements for (\w+) target (\S+)$")
NINJA_LINKER = re.compile(r"^\w+_(?:EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)_LINKER__")
NINJA_COMPILER = re.compile(r"^\w+_COMPILER__")
ORDER_TARGET = "cmake_object_order_depends_target_"
UNITY_SOURCE = re.compile(r"/Unity/unity_\d+_\w+\.\w+$")


def ninja_words(text):
    """The words of a build statement's part, ninja's escapes undone."""
    return [w.replace("$ ", " ").replace("$:", ":").replace("$$", "$")
            for w in re.split(r"(?<!\$) +", text.strip()) if w]


class NinjaTree:
    """What CMake wrote into a configured tree's build.ninja: every target's
    kind and folder, its objects with their sources, the link line of every
    program and shared library, and the libraries each library gets (the
    targets CMake orders before its objects: its whole link closure)."""

    def __init__(self, build):
        self.build = build
        self.kind, self.folder, self.products = {}, {}, {}
        self.links, self.inputs, self.order, self.objects = {}, {}, {}, {}
        current = None
        with open(os.path.join(build, "build.ninja"), encoding="utf-8") as f:
            lines = f.read().split("\n")
        i = 0
        while i < len(lines):
            line = lines[i]
            i += 1
            m = NINJA_TARGET.match(line)
            if m:
                current = m.group(2)
                self.kind.setdefault(current, m.group(1))
                continue
            if not line.startswith("build "):
                continue
            variables = {}
            while i < len(lines) and lines[i].startswith("  "):
                name, _, value = lines[i].strip().partition(" = ")
                variables[name] = value
                i += 1
            outputs, _, rest = line[len("build "):].partition(": ")
            while outputs.endswith("$"):  # an escaped colon in an output
                more, _, rest = rest.partition(": ")
                outputs += ": " + more
            words = ninja_words(rest)
            rule, words = words[0], words[1:]
            explicit = words[:next((n for n, w in enumerate(words) if w in ("|", "||")), len(words))]
            outputs = ninja_words(outputs)
            if rule == "phony" and outputs[0].startswith(ORDER_TARGET):
                target = outputs[0][len(ORDER_TARGET):]
                self.order[target] = {w[len(ORDER_TARGET):] for w in words if w.startswith(ORDER_TARGET)}
            elif NINJA_COMPILER.match(rule) and explicit:
                owner = self.owner_of(variables.get("OBJECT_DIR", ""))
                if owner:
                    self.objects.setdefault(owner, []).append(explicit[0])
            elif NINJA_LINKER.match(rule) and current:
                self.products[os.path.normpath(outputs[0])] = current
                self.inputs[current] = [w for w in explicit if w.endswith((".o", ".obj"))]
                self.links[current] = ninja_words(variables.get("LINK_LIBRARIES", ""))
                self.owner_of(variables.get("OBJECT_DIR", ""))

    def owner_of(self, object_dir):
        """The target of an object folder (<folder>/CMakeFiles/<target>.dir), noting its folder."""
        m = re.fullmatch(r"(?:(.*)/)?CMakeFiles/([^/]+)\.dir", object_dir)
        if not m:
            return None
        self.folder.setdefault(m.group(2), m.group(1) or "")
        return m.group(2)

    def object_owner(self, path):
        m = re.search(r"(?:^|/)CMakeFiles/([^/]+)\.dir/", path)
        return m.group(1) if m else None

    def product(self, word):
        """The target a word of a link line names, if the tree builds it."""
        path = word if not os.path.isabs(word) else os.path.relpath(word, self.build)
        return self.products.get(os.path.normpath(path))

    def gets(self, target):
        """(library, how) for every library of the tree that target gets: on its
        link line, as objects added to it, or in a library's link closure."""
        found = {}
        for word in self.links.get(target, ()):
            library = self.product(word)
            if library:
                found.setdefault(library, "links")
        for path in self.inputs.get(target, ()):
            owner = self.object_owner(path)
            if owner and owner != target:
                found.setdefault(owner, "takes the objects of")
        if self.kind.get(target) in ("STATIC_LIBRARY", "OBJECT_LIBRARY"):
            for library in self.order.get(target, ()):
                if self.kind.get(library, "").endswith("LIBRARY"):
                    found.setdefault(library, "links")
        found.pop(target, None)
        return found

    def sources(self, target):
        """The source files target compiles, the members of its unity batches
        in their place."""
        for path in self.objects.get(target, ()):
            if UNITY_SOURCE.search(path) and os.path.exists(path):
                with open(path, encoding="utf-8", errors="replace") as f:
                    yield from re.findall(r'^\s*#\s*include\s*"([^"]+)"', f.read(), re.M)
            else:
                yield path


def target_level(layers, target, folder):
    """The library whose level a target of the configured tree has: its row, the
    library whose folder builds it, else the area a <Area>Tests program or a
    <Area>TestSupport library is named for (the areas' test programs are made
    at the root); None for a target without a level."""
    if target in layers.level_of:
        return target
    if folder is not None:
        library = layers.library_of(folder + "/CMakeLists.txt" if folder else "CMakeLists.txt")[0]
        if library is not None:
            return library
    for suffix in ("Tests", "TestSupport"):
        if target.endswith(suffix) and target[: -len(suffix)] in layers.level_of:
            return target[: -len(suffix)]
    return None


def check_links(root, build):
    """Upward links of the configured tree below build, as CMake made them."""
    layers = Layers(root)
    tree = NinjaTree(build)
    level = {t: target_level(layers, t, tree.folder.get(t)) for t in tree.kind}
    # What the tests' harness links is its own (see closure_uses); the global
    # operator new and delete that every executable links hand each allocation
    # to the core's memory manager, which the harness starts under every test.
    harness = {TEST_HARNESS} | tree.order.get(TEST_HARNESS, set())
    everywhere = {NEW_DELETE}
    build_folder = os.path.relpath(build, root)
    problems, seen, judged = [], set(), 0
    for target in sorted(tree.kind):
        source_level = level[target]
        if source_level is None or target == TEST_HARNESS:
            continue
        judged += 1

        def edge(pair, text):
            seen.add(pair)
            if pair not in layers.debt:
                problems.append(f"build.ninja: {target} ({source_level}'s level) {text}")

        gets = tree.gets(target)
        if TEST_HARNESS in gets:
            gets = {lib: how for lib, how in gets.items() if lib not in harness}
        # The objects of a library without a level (the shared fuzz replay
        # main) are judged by their sources, as if the target compiled them.
        loose = [lib for lib, how in gets.items() if how != "links" and level.get(lib) is None]
        for library, how in sorted(gets.items()):
            owner = level.get(library)
            if library in everywhere or library in loose:
                continue
            if owner is None:
                problems.append(f"build.ninja: {target} ({source_level}'s level) {how} {library}, which gets no "
                                f"level (no row in cmake/Layers.cmake, and it is built in no library's folder)")
            elif not layers.allowed(source_level, owner):
                edge((target, library), f"{how} {library} ({owner}'s level, higher)")
        compiled = set()
        for path in [p for lib in [target] + sorted(loose) for p in tree.sources(lib)]:
            path = os.path.relpath(os.path.join(build, path), root)
            if path.startswith("..") or path.startswith(build_folder + os.sep) or path in compiled:
                continue  # outside the checkout, or written by the build
            compiled.add(path)
            owner = layers.library_of(path)[0]
            if owner is None or owner == TEST_HARNESS or layers.allowed(source_level, owner):
                continue
            edge((target, owner), f"compiles {path} ({owner}'s folder, a higher level)")
    return layers, problems, seen, judged


def write_debt(layers, pairs):
    lines = [
        "# Pairs of libraries that still break the layering (see cmake/Layers.cmake):",
        "# \"<library> <higher library>\", \"<library>Tests <higher library>\" for tests,",
        "# \"<program> <higher library>\" for another test program or fuzz target.",
        "# Written by scripts/check-layers.py --write-debt; it only shrinks.",
        "set(ORVEL_LAYER_DEBT",
    ]
    lines += [f'  "{a} {b}"' for a, b in sorted(pairs)]
    lines.append(")")
    with open(layers.debt_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--write-debt", action="store_true")
    parser.add_argument("--symbols", metavar="BUILD_DIR")
    parser.add_argument("--links", metavar="BUILD_DIR")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if args.links:
        if not os.path.exists(os.path.join(args.links, "build.ninja")):
            print(f"check-layers: {args.links} holds no build.ninja (the links check reads a tree configured "
                  f"with the Ninja generator)")
            return 2
        _, problems, _, count = check_links(root, os.path.abspath(args.links))
        for p in problems:
            print(p)
        if problems:
            print(f"check-layers: {len(problems)} upward links in the configured tree")
            return 1
        print(f"check-layers: every link and source of the {count} programs and libraries with a level "
              f"in the configured tree points down")
        return 0
    if args.symbols:
        _, problems, _, count = check_symbols(root, os.path.abspath(args.symbols))
        for p in problems:
            print(p)
        if problems:
            print(f"check-layers: {len(problems)} upward symbol references")
            return 1
        print(f"check-layers: every symbol of the {count} library archives resolves in its own level or below")
        return 0
    if args.write_debt:
        layers = Layers(root)
        layers.debt = set()
        _, _, seen = check(root)
        write_debt(layers, seen)
        print(f"check-layers: {len(seen)} pairs written to cmake/LayerDebt.cmake")
        return 0
    layers, problems, seen = check(root)
    stale = sorted(layers.debt - seen)
    for a, b in stale:
        problems.append(f"cmake/LayerDebt.cmake: \"{a} {b}\" no longer occurs: remove it")
    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} upward include or dependency lines or table errors")
        return 1
    print(f"check-layers: every include and dependency points down ({len(layers.debt)} pairs still listed as debt)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
