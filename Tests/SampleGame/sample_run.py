"""Runs the built sample player in batch mode, as the scene checks do, and
reads what it leaves: the log's lines and the pictures the driver captured.

The scenes of the build after "Main" are the rows of Scenes/SceneTable.inc;
each has a checker Scenes/check_<name>.py (the name in lower case) with
check_log(lines) and check_picture(path), each returning a list of problems,
and where the scene's runs need them ENVIRONMENT, the variables they add.
"""

import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile
import types

import png_pixels

HERE = os.path.dirname(os.path.abspath(__file__))
# Seconds one run of one scene may take before it counts as hung.
TIMEOUT = 180
# The homes the runs made, removed when the check ends.
_HOMES = []
atexit.register(lambda: [shutil.rmtree(home, ignore_errors=True) for home in _HOMES])


def play_bounded(command, timeout, **options):
    """Runs command (subprocess.Popen options) for at most timeout seconds.
    Returns its exit status and its standard output (None unless options pipe
    it); the status is "hang" when it ran longer: then, before it is killed,
    every thread's stack (when gdb is on the machine) goes to the standard
    error, so that a failing check shows where the player stood."""
    process = subprocess.Popen(command, **options)
    try:
        output, _ = process.communicate(timeout=timeout)
        return process.returncode, output
    except subprocess.TimeoutExpired:
        gdb = shutil.which("gdb")
        if gdb is not None:
            try:
                stacks = subprocess.run([gdb, "-p", str(process.pid), "-batch", "-nx", "-ex", "thread apply all bt 24"],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        timeout=120).stdout.decode("utf-8", "replace")
            except subprocess.TimeoutExpired:
                stacks = "(gdb did not finish)"
            sys.stderr.write("%s ran past %d s; its threads:\n%s\n" % (command[0], timeout, stacks))
        process.kill()
        output, _ = process.communicate()
        return "hang", output


def table_scenes():
    """The scene table's scene names, in build order (build scenes 1, 2, ...)."""
    with open(os.path.join(HERE, "Scenes", "SceneTable.inc")) as f:
        return re.findall(r"^SAMPLE_SCENE\((\w+)\)", f.read(), re.M)


def build_scenes():
    """Every build scene in order, "Main" first."""
    return ["Main"] + table_scenes()


def checker(scene):
    """The check module of a scene."""
    path = os.path.join(HERE, "Scenes", "check_%s.py" % scene.lower())
    module = types.ModuleType("check_%s" % scene.lower())
    module.__file__ = path
    with open(path) as source:
        exec(compile(source.read(), path, "exec"), module.__dict__)
    return module


def environment_of(modules):
    """The variables the runs of the scenes of the check modules add: each
    checker's ENVIRONMENT (a dict), merged."""
    merged = {}
    for module in modules:
        merged.update(getattr(module, "ENVIRONMENT", {}))
    return merged


def sanitizer_tree(samples):
    """The sanitizers the build tree of the sample folder samples was built
    with (its ORVEL_SANITIZE, e.g. "thread"); "" for a plain tree."""
    cache = os.path.join(samples, os.pardir, "CMakeCache.txt")
    try:
        with open(cache, errors="replace") as f:
            match = re.search(r"^ORVEL_SANITIZE:STRING=(.*)$", f.read(), re.M)
    except OSError:
        return ""
    return match.group(1).strip() if match else ""


def sanitizer_environment(samples, environment):
    """The variables a player of the tree of samples gets beyond environment:
    in the ThreadSanitizer tree, tsan_mono_locks.c preloaded (built beside the
    bundles on first use), so that the Mono runtime's threads answer its
    collector while they wait for its locks (see the file)."""
    if "thread" not in sanitizer_tree(samples):
        return {}
    source = os.path.join(HERE, "tsan_mono_locks.c")
    library = os.path.abspath(os.path.join(samples, "tsan_mono_locks.so"))
    if not os.path.exists(library) or os.path.getmtime(library) < os.path.getmtime(source):
        # Several checks may start at once: each builds its own copy and moves it in place.
        fd, built = tempfile.mkstemp(prefix="tsan_mono_locks-", suffix=".so", dir=os.path.dirname(library))
        os.close(fd)
        try:
            subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-Wall", "-Wextra", "-Werror", "-o", built, source, "-ldl"],
                           check=True)
            os.chmod(built, 0o755)
            os.replace(built, library)
        finally:
            if os.path.exists(built):
                os.remove(built)
    preload = environment.get("LD_PRELOAD")
    return {"LD_PRELOAD": library + (" " + preload if preload else "")}


def run(samples, scene=None, home=None, frames=None, env=None, options=("-batchmode",), timeout=TIMEOUT, cwd=None):
    """One run of the sample bundle, in batch mode unless options say
    otherwise (the player's command-line options before "-logFile");
    ORVEL_SAMPLE_SCENE is scene (unset for None); a variable that env gives
    as None is unset. A fresh home and capture
    folder unless home is given; cwd is the working folder (this process's
    when None). Returns a dict: status, lines (the log, a LogLines that
    also carries the driver's record of message types), home, captures. The
    status is "hang" when the player ran longer than timeout seconds."""
    if home is None:
        home = tempfile.mkdtemp(prefix="orvel-sample-home-")
        _HOMES.append(home)
    captures = os.path.join(home, "captures")
    os.makedirs(captures, exist_ok=True)
    number = len([n for n in os.listdir(home) if n.startswith("player-") and n.endswith(".log")])
    log = os.path.join(home, "player-%d.log" % number)
    types = os.path.join(home, "player-%d.messages" % number)
    environment = dict(os.environ, HOME=home, TMPDIR=home, ORVEL_SAMPLE_CAPTURES=captures,
                       ORVEL_SAMPLE_MESSAGE_TYPES=types)
    for key in ("ORVEL_SAMPLE_SCENE", "ORVEL_SAMPLE_FRAMES", "ORVEL_SAMPLE_SPINNERS", "ORVEL_SAMPLE_CAPTURE_FACTOR",
                "ORVEL_LOG_FILE"):
        environment.pop(key, None)
    if scene is not None:
        environment["ORVEL_SAMPLE_SCENE"] = scene
    if frames is not None:
        environment["ORVEL_SAMPLE_FRAMES"] = str(frames)
    environment.update(env or {})
    environment.update(sanitizer_environment(samples, environment))
    environment = {key: value for key, value in environment.items() if value is not None}
    player = os.path.abspath(os.path.join(samples, "Sample.app", "Contents", "MacOS", "OrvelPlayer"))
    status, _ = play_bounded([player] + list(options) + ["-logFile", log], timeout, env=environment,
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=cwd)
    return {"status": status, "lines": read_run(log, types), "home": home, "captures": captures}


class LogLines(list):
    """A run's log, line by line, with messages: the driver's record of the
    messages the log callback gave scripts (read_messages), None when the run
    left none. The checks read the lines; check_reports also reads the
    types, which the log's text does not give."""

    def __init__(self, lines, messages=None):
        list.__init__(self, lines)
        self.messages = messages


def read_run(log, types):
    """The LogLines of a run whose log is at log and whose driver recorded
    the message types at types; empty lines when the log is missing."""
    lines = []
    if os.path.exists(log):
        with open(log, errors="replace") as f:
            lines = f.read().splitlines()
    return LogLines(lines, read_messages(types))


# The message types the log callback gives scripts.
LOG_ERROR, LOG_ASSERT, LOG_WARNING, LOG_PLAIN, LOG_EXCEPTION = 0, 1, 2, 3, 4
# The types that fail a scene unless its check expects the message.
FAILING_TYPES = {LOG_ERROR: "error", LOG_ASSERT: "assertion", LOG_EXCEPTION: "exception"}


def read_messages(path):
    """The driver's record at path (SampleDriver.RecordMessageType): a list of
    (type, text) in logging order, the type an int (None for a line that
    does not start with one), the text's line breaks written " / "; None
    when there is no such file."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            records = f.read().split("\n")
    except OSError:
        return None
    messages = []
    for record in records[:-1] if records and records[-1] == "" else records:
        kind, tab, text = record.partition("\t")
        try:
            messages.append((int(kind), text) if tab else (None, record))
        except ValueError:
            messages.append((None, record))
    return messages


def scene_lines(lines, scene):
    """The lines a scene's scripts logged: "<scene>: ..."."""
    prefix = scene + ": "
    return [line for line in lines if line.startswith(prefix)]


def capture_of(lines, scene):
    """The path of the scene's picture, from its "Capture of scene" line; None without one."""
    prefix = "Capture of scene %s: " % scene
    for line in lines:
        if line.startswith(prefix):
            return line[len(prefix):]
    return None


def extra_capture_of(lines, scene, suffix):
    """The path of a further picture of the scene (SampleDriver.CaptureExtra),
    from its "Capture of scene <scene> <suffix>" line; None without one."""
    return capture_of(lines, "%s %s" % (scene, suffix))


def extra_picture(path, suffix):
    """The further picture with suffix that lies beside the scene's picture at path."""
    if not path or not path.endswith(".png"):
        return None
    return path[:-len(".png")] + "-" + suffix + ".png"


def frames_per_second(lines, scene):
    """(frames, seconds, frames per second) of the scene's end line; None without one."""
    pattern = re.compile(r'^Scene "%s" ended after (\d+) frames in ([0-9.]+) s: ([0-9.]+) frames per second$'
                         % re.escape(scene))
    for line in lines:
        match = pattern.match(line)
        if match:
            return int(match.group(1)), float(match.group(2)), float(match.group(3))
    return None


def near(expected, actual, tolerance=6):
    """Colours within tolerance levels per channel (software rasterisation
    differs by rounding only)."""
    return len(expected) == len(actual) and all(abs(a - b) <= tolerance for a, b in zip(expected, actual))


def pixels(path, points):
    """(width, height) and the (r, g, b) of each (x, y), y counted from the bottom row."""
    width, height, channels, rows = read_picture(path)
    values = []
    for x, y in points:
        row = rows[height - 1 - y]
        values.append(tuple(row[x * channels:x * channels + 3]))
    return (width, height), values


def check_colours(path, expectations, size=(1280, 960)):
    """Problems of a picture: its size, and each (name, (x, y), (r, g, b)) expected."""
    if not path or not os.path.isfile(path):
        return ["no picture at %s" % path]
    try:
        found_size, values = pixels(path, [point for _, point, _ in expectations])
    except (ValueError, IndexError, OSError) as error:
        return ["%s is not a readable PNG: %s" % (path, error)]
    problems = []
    if found_size != size:
        problems.append("picture size %dx%d, not %dx%d" % (found_size + size))
    for (name, point, colour), value in zip(expectations, values):
        if not near(colour, value):
            problems.append("%s at %s is %s, not %s" % (name, point, value, colour))
    return problems


def read_picture(path):
    """png_pixels.read_png of path, read once per check run (the last few
    pictures read are kept: checks compare a scene's pictures in turns)."""
    key = (path, os.path.getmtime(path))
    if key not in _PICTURES:
        while len(_PICTURES) >= _PICTURES_KEPT:
            del _PICTURES[next(iter(_PICTURES))]
        _PICTURES[key] = png_pixels.read_png(path)
    return _PICTURES[key]


_PICTURES = {}
_PICTURES_KEPT = 4


def patch_mean(rows, channels, left, top, size):
    """The mean (r, g, b), rounded, of the size x size pixels from (left, top)
    of a picture's rows (read_picture), top counted from the top row."""
    sums = [0, 0, 0]
    for y in range(top, top + size):
        for x in range(left, left + size):
            for i in range(3):
                sums[i] += rows[y][x * channels + i]
    return tuple(int(round(s / float(size * size))) for s in sums)


def is_warm(colour):
    """A warm colour, red above green and well above blue: wood and paint, not
    grass or sky."""
    r, g, b = colour
    return r > g and r > b and r - b >= 0.3 * r and r >= 20


def silhouette(path, background, tolerance=24, rows_between=None):
    """What a picture shows on its background: the box (left, bottom, right,
    top; y counted from the bottom row, edges included) of the pixels that
    differ from background by more than tolerance in some channel; None when
    there is none. With rows_between (bottom, top, counted the same way) only
    those rows are looked at. The picture's own background colour (its top
    left pixel, when that is near background) is skipped at C speed."""
    width, height, channels, rows = read_picture(path)
    corner = bytes(rows[0][:channels])
    plain = corner * width if all(abs(a - b) <= tolerance for a, b in zip(corner, background)) else b""

    def differs(row, x):
        return any(abs(a - b) > tolerance for a, b in zip(row[x * channels:x * channels + 3], background))

    def same_pixels(row, first, last):
        # Pixels first..last - 1 of row are exactly the plain background.
        return plain != b"" and row[first * channels:last * channels] == plain[first * channels:last * channels]

    left, right, bottom, top = width, -1, height, -1
    for row_index, row in enumerate(rows):
        if rows_between is not None and not rows_between[0] <= height - 1 - row_index <= rows_between[1]:
            continue
        row = bytes(row)
        if row == plain:
            continue
        # The first pixel that is not exactly background, found by halving, then on to one beyond tolerance.
        low, high = 0, width
        while low < high:
            middle = (low + high) // 2
            if same_pixels(row, 0, middle + 1):
                low = middle + 1
            else:
                high = middle
        first = next((x for x in range(low, width) if differs(row, x)), None)
        if first is None:
            continue
        # The last one likewise: where the row's plain end begins.
        low, high = first + 1, width
        while low < high:
            middle = (low + high) // 2
            if same_pixels(row, middle, width):
                high = middle
            else:
                low = middle + 1
        last = next(x for x in range(low - 1, first - 1, -1) if differs(row, x))
        y = height - 1 - row_index
        left, right = min(left, first), max(right, last)
        bottom, top = min(bottom, y), max(top, y)
    return None if right < 0 else (left, bottom, right, top)


# The line a logged message ends with: the source file and line that logged
# it. The engine names its own file for its errors, warnings and assertions
# (its other messages carry no such line), a script's exception names the
# script's file; what scripts log themselves names none.
_REPORT_END = re.compile(r"^\(Filename: (.*) Line: -?\d+\)$")
_SCENE_END = re.compile(r'^Scene "([^"]+)" ended after ')


def reports(lines):
    """The engine's reports and the scripts' exceptions in lines: for each,
    its text (the lines since the previous message, joined by " / ") and the
    file it names."""
    found = []
    text = []
    for line in lines:
        match = _REPORT_END.match(line)
        if match:
            if match.group(1):
                found.append((" / ".join(text), match.group(1)))
            text = []
        elif line.strip():
            text.append(line)
    return found


def scene_span(lines, scene):
    """The lines of the log that belong to scene: from the end of the scene
    before it to its own end line (to the log's end for the last scene, or
    for a scene that never ended). Works as well on the texts of the
    driver's message record, which holds the same end lines."""
    start, end = scene_bounds(lines, scene)
    return lines[start:end]


def scene_bounds(lines, scene):
    """(first, past the last) index of scene_span's lines."""
    ends = [(i, m.group(1)) for i, m in ((i, _SCENE_END.match(line)) for i, line in enumerate(lines)) if m]
    mine = [position for position, (i, name) in enumerate(ends) if name == scene]
    if not mine:
        return (ends[-1][0] + 1 if ends else 0), len(lines)
    position = mine[0]
    start = ends[position - 1][0] + 1 if position > 0 else 0
    end = ends[position][0] + 1 if position + 1 < len(ends) else len(lines)
    return start, end


def unexpected_reports(lines, scene, expected=()):
    """Problems: every report of the engine or exception of a script (reports)
    in the scene's part of the log (scene_span) that holds none of the texts
    expected; then every error, assertion and exception that the log
    callback gave scripts in the scene's part of the driver's record (when
    lines carry one, LogLines), such as a script's own Debug.LogError, that
    holds none of them either and is not one of those reports already."""
    problems = []
    found = reports(scene_span(lines, scene))
    for text, source in found:
        if not any(wanted in text for wanted in expected):
            problems.append("an unexpected report from %s: %s" % (source, text[:300]))
    messages = getattr(lines, "messages", None)
    if messages is None:
        if isinstance(lines, LogLines) and any(line.startswith("Sample started: ") for line in lines):
            problems.append("the driver started but left no record of the message types")
        return problems
    start, end = scene_bounds([text for _, text in messages], scene)
    for kind, text in messages[start:end]:
        if kind is None:
            problems.append("a line of the message record without a type: %s" % text[:300])
            continue
        if kind not in FAILING_TYPES or any(wanted in text for wanted in expected):
            continue
        first = text.split(" / ")[0]
        if first and any(first in report for report, _ in found):
            continue
        problems.append("an unexpected %s logged: %s" % (FAILING_TYPES[kind], text[:300]))
    return problems


def check_reports(module, lines, scene):
    """unexpected_reports with the texts the scene's checker expects by name
    (its EXPECTED_REPORTS): what every scene's check adds to its own."""
    return unexpected_reports(lines, scene, getattr(module, "EXPECTED_REPORTS", ()))


def with_script_error(lines, scene, text):
    """A copy of a run's LogLines in which a script of scene logged text as an
    error right after the scene's first line of its own ("<scene>: ..."):
    in the log in the shape of that line (the log gives a script's
    Debug.LogError the text of a plain line), in the driver's record with the
    error type. None when the log holds no such line of a script (one that
    names no source file) or the run left no record."""
    prefix = scene + ": "
    first = next((i for i, line in enumerate(lines) if line.startswith(prefix)), None)
    if first is None or getattr(lines, "messages", None) is None:
        return None
    end = next((j for j in range(first + 1, len(lines)) if lines[j].startswith("(Filename: ")), None)
    if end is None or lines[end] != "(Filename:  Line: 0)" or end + 1 >= len(lines) or lines[end + 1] != "":
        return None
    past = end + 2
    at = next((i for i, (_, message) in enumerate(lines.messages) if message.startswith(prefix)), None)
    if at is None:
        return None
    record = list(lines.messages)
    record.insert(at + 1, (LOG_ERROR, text))
    return LogLines(lines[:past] + [text] + lines[first + 1:past] + lines[past:], record)


def expect_lines(lines, expected):
    """Problems: each expected line (exact text) that the lines lack."""
    return ["no line %r" % line for line in expected if line not in lines]


# The first line of a sanitizer's report in the log (its stacks follow).
SANITIZER_REPORT_STARTS = ("WARNING: ThreadSanitizer", "ThreadSanitizer: CHECK failed", "ERROR: AddressSanitizer",
                           "ERROR: LeakSanitizer", "runtime error: ")


def log_tail(lines, count=25):
    """The log's last count lines, indented; a sanitizer report that begins
    before them is shown from its first line too (its head names what it is)."""
    def shown(part):
        return ["    " + line for line in part if line.strip() and not line.startswith(" GL_")]
    start = max(len(lines) - count, 0)
    report = next((i for i, line in enumerate(lines[:start]) if any(mark in line for mark in SANITIZER_REPORT_STARTS)),
                  None)
    head = shown(lines[report:min(report + count, start)]) + ["    ..."] if report is not None else []
    return "\n".join(head + shown(lines[start:]))


class PrivateDisplay:
    """A private Xvfb for the windowed player: DISPLAY while it runs."""

    def __init__(self):
        self.process = None
        self.display = None

    def __enter__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                         "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.process.kill()
            self.process.wait()
            return None
        self.display = ":" + number
        return self.display

    def __exit__(self, *exc):
        if self.process is not None:
            self.process.terminate()
            self.process.wait()
