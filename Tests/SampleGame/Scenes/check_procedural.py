"""Checks of "Procedural" (Scenes/ProceduralScene.cpp holds the same numbers).

The probe (Scripts/Procedural/ProceduralProbe.cs) logs at its first frame
that the procedural texture was generated while the scene loaded and that
the material is idle, then how many frames the rebuild after its change of
"ColorA" took (the procedural-texture thread decides: the line varies). The
texture is the albedo of a lit box whose front face is the 2 x 2 square
about the origin in the plane z 0; the camera at (1.8, 2.2, -3.6) looks at
(0, -0.1, 0.8), and each point of the face is projected here from it. The
first picture ("tiles") shows the front face as a checker of red and white
cells, four along a row; the scene's own picture ("rebuilt") shows the same
checker blue and white. "ColorB" is visible while "Tiling" exceeds 2 and
hidden once the probe sets it to 1; the material's preset has nine lines
(five inputs, which its descriptions list; "Tiling" reads back 1 once set);
the scene's own picture, after the probe's preset, shows a green and white
checker two cells along a row. The face is lit by the sun, so a cell's
colour is told by its hue (kind_of): red, green or blue where that channel
stands far above the others, white where all three are bright and close. In
every picture the sky is at the top left and the grass at the bottom left.
The traced case also checks that every generation ran on the
procedural-texture thread.
"""

import math

import sample_run

WIDTH, HEIGHT = 1280, 960
TAN_HALF_FOV = math.tan(math.radians(30.0))
ASPECT = 4.0 / 3.0
CAMERA = (1.8, 2.2, -3.6)
TARGET = (0.0, -0.1, 0.8)
# The front face: 2 x 2 about the origin in the plane z 0, u along +x, v along +y.
FACE_HALF = 1.0
FACE_Z = 0.0
TILING = 4
# Face samples along each side, kept off the edges by INSET of the side.
SAMPLES = 48
INSET = 0.03

PRESET_TILING = 2

LINES = ["Procedural: generated True processing False", "Procedural: ColorB visible True",
         "Procedural: ColorB visible False", "Procedural: preset lines 9",
         "Procedural: inputs 5 Tiling True supported True textures 1", "Procedural: Tiling 1"]
VARYING_LINES = ["Procedural: rebuilt after "]
TRACE_LINE = "Substance stand-in: Start computed 1 output(s) on thread OrvelSubstanceT"


def normalized(v):
    length = math.sqrt(sum(c * c for c in v))
    return tuple(c / length for c in v)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def project(point):
    """(column, row counted from the top) of a world point in the camera's view (no roll)."""
    forward = normalized(tuple(t - c for t, c in zip(TARGET, CAMERA)))
    right = normalized(cross((0.0, 1.0, 0.0), forward))
    up = cross(forward, right)
    d = tuple(p - c for p, c in zip(point, CAMERA))
    depth = dot(d, forward)
    x = dot(d, right) / (depth * TAN_HALF_FOV * ASPECT)
    y = dot(d, up) / (depth * TAN_HALF_FOV)
    return int(WIDTH / 2 * (1 + x)), int(HEIGHT / 2 * (1 - y))


def face_point(u, v):
    return (-FACE_HALF + 2 * FACE_HALF * u, -FACE_HALF + 2 * FACE_HALF * v, FACE_Z)


def kind_of(colour):
    """"red", "green", "blue" or "white" for a lit cell's colour, None for anything else."""
    top = max(colour)
    if top < 90:
        return None
    if min(colour) >= 0.8 * top and top >= 150:
        return "white"
    for name, channel in (("red", 0), ("green", 1), ("blue", 2)):
        others = [c for i, c in enumerate(colour) if i != channel]
        if colour[channel] == top and max(others) <= 0.3 * top:
            return name
    return None


def face_kinds(path):
    """The kind of each sample of the face, SAMPLES x SAMPLES over it."""
    width, height, channels, rows = sample_run.read_picture(path)
    kinds = []
    for j in range(SAMPLES):
        v = INSET + (1 - 2 * INSET) * j / (SAMPLES - 1)
        for i in range(SAMPLES):
            u = INSET + (1 - 2 * INSET) * i / (SAMPLES - 1)
            x, y = project(face_point(u, v))
            kinds.append(kind_of(tuple(rows[y][x * channels:x * channels + 3])))
    return kinds


def shares(path, names):
    kinds = face_kinds(path)
    return [100.0 * kinds.count(name) / max(1, len(kinds)) for name in names]


def runs_along_middle_of_a_cell_row(path, names, tiling=TILING):
    """The kinds' runs along the face through the middle of its first cell row."""
    width, height, channels, rows = sample_run.read_picture(path)
    v = 1.0 / (2 * tiling)
    runs = []
    steps = 400
    for i in range(steps + 1):
        x, y = project(face_point(0.01 + 0.98 * i / steps, v))
        name = kind_of(tuple(rows[y][x * channels:x * channels + 3]))
        if name in names and (not runs or runs[-1] != name):
            runs.append(name)
    return runs


def check_surroundings(label, path):
    """The sky at the top left, the grass at the bottom left (the mean of a patch)."""
    width, height, channels, rows = sample_run.read_picture(path)
    problems = []
    for name, top, looks_right in (("the sky at the top left", 0, lambda r, g, b: b > r + 40 and b > g + 20),
                                   ("the grass at the bottom left", height - 24, lambda r, g, b: g > r + 15 and g > b + 30)):
        sums = [0, 0, 0]
        for y in range(top, top + 24):
            for x in range(0, 24):
                for i in range(3):
                    sums[i] += rows[y][x * channels + i]
        mean = tuple(int(round(c / 576.0)) for c in sums)
        if not looks_right(*mean):
            problems.append("%s: %s is %s on average" % (label, name, mean))
    return problems


def check_log(lines):
    problems = sample_run.expect_lines(lines, LINES)
    rebuilt = [line for line in lines if line.startswith("Procedural: rebuilt after ")]
    if not rebuilt:
        problems.append("no line \"Procedural: rebuilt after N frames\"")
    else:
        try:
            frames = int(rebuilt[0].split()[3])
            if frames < 1:
                problems.append("the rebuild took %d frames" % frames)
        except (IndexError, ValueError):
            problems.append("unreadable line: " + rebuilt[0])
    return problems


def check_picture(path):
    problems = []
    first = sample_run.extra_picture(path, "tiles")
    rebuilt = sample_run.extra_picture(path, "rebuilt")
    for label, picture, name, tiling in (("tiles", first, "red", TILING), ("rebuilt", rebuilt, "blue", TILING),
                                         ("preset", path, "green", PRESET_TILING)):
        try:
            coloured, white, red = shares(picture, [name, "white", "red"])
            problems += check_surroundings(label, picture)
        except (ValueError, IndexError, OSError, TypeError) as error:
            problems.append("%s: no readable picture at %s: %s" % (label, picture, error))
            continue
        if coloured < 35.0:
            problems.append("%s: %.1f %% of the face %s, not 35 %% or more" % (label, coloured, name))
        if white < 35.0 and label != "preset":
            problems.append("%s: %.1f %% of the face white, not 35 %% or more" % (label, white))
        if label == "rebuilt" and red > 1.0:
            problems.append("rebuilt: %.1f %% of the face still red" % red)
        runs = runs_along_middle_of_a_cell_row(picture, [name, "white"], tiling)
        if len(runs) != tiling:
            problems.append("%s: colour runs %s along a cell row, not %d" % (label, runs, tiling))
    try:
        white_first = shares(first, ["white"])[0]
        white_last = shares(rebuilt, ["white"])[0]
        if abs(white_first - white_last) > 5.0:
            problems.append("the white share changed from %.1f %% to %.1f %%" % (white_first, white_last))
    except (ValueError, IndexError, OSError, TypeError):
        pass
    return problems


def traced(samples, play_once):
    """One run with the kit's trace: every generation ran on the
    procedural-texture thread, the load's and the rebuild's at least."""
    problems, result = play_once(samples, "Procedural", sample_run.checker("Procedural"))
    del result
    run = sample_run.run(samples, "Procedural", env={"ORVEL_SUBSTANCE_STANDIN_TRACE": "1"})
    lines = run["lines"]
    if run["status"] != 0:
        problems.append("traced run: exit status %s" % run["status"])
    starts = [line for line in lines if "Start computed" in line]
    ours = [line for line in starts if TRACE_LINE in line]
    if len(ours) < 2:
        problems.append("traced run: %d generations on the procedural-texture thread, not 2 or more" % len(ours))
    if len(ours) != len(starts):
        problems.append("traced run: generations on another thread: %s" % [l for l in starts if TRACE_LINE not in l])
    problems += ["traced run: " + p for p in check_log(lines) + sample_run.unexpected_reports(lines, "Procedural")]
    return problems


CASES = {"Traced": traced}
