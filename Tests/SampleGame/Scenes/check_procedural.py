"""Checks of "Procedural" (Scenes/ProceduralScene.cpp holds the same numbers).

The probe (Scripts/Procedural/ProceduralProbe.cs) logs at its first frame
that the procedural texture was generated while the scene loaded and that
the material is idle, then how many frames the rebuild after its change of
"ColorA" took (the procedural-texture thread decides: the line varies). The
first picture ("tiles") shows the 2 x 2 square at the origin as a
checker of red and white cells, four along a row; the scene's own picture
("rebuilt") shows the same checker blue and white. "ColorB" is visible
while "Tiling" exceeds 2 and hidden once the probe sets it to 1; the
material's preset has nine lines (five inputs, which its descriptions list;
"Tiling" reads back 1 once set); the scene's own picture,
after the probe's preset, shows a green and white checker two cells along a
row. The square's rectangle is projected here
from the camera at (0, 0, -3). The traced case also checks that every
generation ran on the procedural-texture thread.
"""

import math

import sample_run

WIDTH, HEIGHT = 1280, 960
TAN_HALF_FOV = math.tan(math.radians(30.0))
ASPECT = 4.0 / 3.0
CAMERA_Z = -3.0
# The square: 2 x 2 about the origin.
FACE_HALF = 1.0
FACE_Z = 0.0
TILING = 4
LEVELS = 40

RED = (255, 0, 0)
WHITE = (255, 255, 255)
BLUE = (0, 0, 255)
GREEN = (0, 255, 0)
PRESET_TILING = 2

LINES = ["Procedural: generated True processing False", "Procedural: ColorB visible True",
         "Procedural: ColorB visible False", "Procedural: preset lines 9",
         "Procedural: inputs 5 Tiling True supported True textures 1", "Procedural: Tiling 1"]
VARYING_LINES = ["Procedural: rebuilt after "]
TRACE_LINE = "Substance stand-in: Start computed 1 output(s) on thread OrvelSubstanceT"


def face_rectangle():
    """(left, bottom, right, top) pixels of the face, y from the bottom row, a
    few pixels inside its edges."""
    depth = FACE_Z - CAMERA_Z
    half_x = FACE_HALF / (depth * TAN_HALF_FOV * ASPECT) * WIDTH / 2
    half_y = FACE_HALF / (depth * TAN_HALF_FOV) * HEIGHT / 2
    inset = 3
    return (int(WIDTH / 2 - half_x) + inset, int(HEIGHT / 2 - half_y) + inset,
            int(WIDTH / 2 + half_x) - inset, int(HEIGHT / 2 + half_y) - inset)


def within(colour, target):
    return all(abs(a - b) <= LEVELS for a, b in zip(colour, target))


def face_pixels(path):
    width, height, channels, rows = sample_run.read_picture(path)
    left, bottom, right, top = face_rectangle()
    values = []
    for y in range(bottom, top + 1, 4):
        row = rows[height - 1 - y]
        for x in range(left, right + 1, 4):
            values.append(tuple(row[x * channels:x * channels + 3]))
    return values


def shares(path, colours):
    values = face_pixels(path)
    return [100.0 * sum(1 for v in values if within(v, c)) / max(1, len(values)) for c in colours]


def runs_along_middle_of_a_cell_row(path, colours, tiling=TILING):
    """The colour runs along a row through the middle of the face's first cell row."""
    width, height, channels, rows = sample_run.read_picture(path)
    left, bottom, right, top = face_rectangle()
    y = int(bottom + (top - bottom) / (2 * tiling))
    row = rows[height - 1 - y]
    runs = []
    for x in range(left, right + 1):
        value = tuple(row[x * channels:x * channels + 3])
        name = next((n for n, c in colours if within(value, c)), None)
        if name is not None and (not runs or runs[-1] != name):
            runs.append(name)
    return runs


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
    for label, picture, colour, name, tiling in (("tiles", first, RED, "red", TILING), ("rebuilt", rebuilt, BLUE, "blue", TILING),
                                                 ("preset", path, GREEN, "green", PRESET_TILING)):
        try:
            coloured, white, red = shares(picture, [colour, WHITE, RED])
        except (ValueError, IndexError, OSError, TypeError) as error:
            problems.append("%s: no readable picture at %s: %s" % (label, picture, error))
            continue
        if coloured < 35.0:
            problems.append("%s: %.1f %% of the face within %d levels of %s, not 35 %% or more" %
                            (label, coloured, LEVELS, name))
        if white < 35.0 and label != "preset":
            problems.append("%s: %.1f %% of the face within %d levels of white, not 35 %% or more" %
                            (label, white, LEVELS))
        if label == "rebuilt" and red > 1.0:
            problems.append("rebuilt: %.1f %% of the face still red" % red)
        runs = runs_along_middle_of_a_cell_row(picture, [(name, colour), ("white", WHITE)], tiling)
        if len(runs) != tiling:
            problems.append("%s: colour runs %s along a cell row, not %d" % (label, runs, tiling))
    try:
        white_first = shares(first, [WHITE])[0]
        white_last = shares(rebuilt, [WHITE])[0]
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
    problems += ["traced run: " + p for p in check_log(lines)]
    return problems


CASES = {"Traced": traced}
