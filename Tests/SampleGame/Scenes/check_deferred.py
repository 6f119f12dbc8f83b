"""Checks of "Deferred" (Scripts/Deferred/DeferredProbe.cs): each camera's
path as the cameras report it; the deferred shading and pre-pass cameras drew
the scene's objects through their own first buffer (G-buffer 0, the pre-pass
normals) over every pixel the forward picture shows them in, the forward
camera through none; and the deferred picture (the scene's own) and the
pre-pass picture agree with the forward picture where it shows the lit scene."""

import itertools
import re

import pictures
import png_pixels
import sample_run

LINES = [
    # The always-included Lambert shader keeps its five passes, "Deferred" among them.
    "Deferred: always-included Lambert passes 5",
    "Deferred: pixel lights 4",
    "Deferred: forward camera: rendering path Forward, actual Forward",
    "Deferred: pre-pass camera: rendering path DeferredLighting, actual DeferredLighting",
    "Deferred: deferred camera: rendering path DeferredShading, actual DeferredShading",
    "Deferred: forward camera drew 0 of 307200 pixels through its path's first buffer",
    # Forward: each of the four objects once for the sun and once for each lamp.
    "Deferred: forward camera: a render makes 16 draw calls, 16 pass set-ups",
    "Deferred: done after 8 frames",
]
# The deferred paths draw each object into their buffers and each light once:
# at least 4 + 4 draws, fewer than forward's 16.
PATH_DRAWS = (8, 15)
PATHS = ["pre-pass", "deferred"]
CLEAR = (26, 26, 38)  # (0.1, 0.1, 0.15)
FACTOR = 2  # the capture factor: a screen pixel is 2 x 2 picture pixels
# Where the forward picture shows the scene: of those pixels at least CLOSE_SHARE
# have every channel within CLOSE of the forward one, and none is off by more
# than WORST (the light buffers hold 8 bits of each light's exp2(-term)).
CLOSE = 4
CLOSE_SHARE = 0.995
WORST = 12
# The screen pixels covered in the path's buffer, against the forward picture's
# scene pixels over FACTOR^2: edge pixels may fall either way.
COVERAGE_TOLERANCE = 0.01

# The covered counts check_log read, for check_picture (the scene case and the
# tour check a scene's log before its picture).
_COVERED = {}


def check_log(lines):
    problems = sample_run.expect_lines(lines, LINES)
    _COVERED.clear()
    for path in PATHS:
        pattern = re.compile(r"^Deferred: %s camera drew (\d+) of 307200 pixels through its path's first buffer$" % path)
        counts = [int(m.group(1)) for m in (pattern.match(line) for line in lines) if m]
        if len(counts) != 1:
            problems.append("no single line of what the %s camera drew through its buffer" % path)
        elif counts[0] < 307200 // 2:
            problems.append("the %s camera drew only %d pixels through its path's buffer" % (path, counts[0]))
        else:
            _COVERED[path] = counts[0]
        pattern = re.compile(r"^Deferred: %s camera: a render makes (\d+) draw calls, (\d+) pass set-ups$" % path)
        draws = [int(m.group(1)) for m in (pattern.match(line) for line in lines) if m]
        if len(draws) != 1 or not PATH_DRAWS[0] <= draws[0] <= PATH_DRAWS[1]:
            problems.append("the %s camera's render made %s draw calls, not %d to %d" %
                            (path, draws, PATH_DRAWS[0], PATH_DRAWS[1]))
    for suffix in ("Forward", "PrePass"):
        if sample_run.extra_capture_of(lines, "Deferred", suffix) is None:
            problems.append("no capture line of the %s picture" % suffix)
    return problems


def scene_pixels(width, height, channels, rows):
    """For each row from the top, which of its pixels are not of the clear colour (a list of bools)."""
    of_scene = pictures.remembered(lambda value: not sample_run.near(CLEAR, value, 2))
    return [list(map(of_scene, zip(row[0::channels], row[1::channels], row[2::channels]))) for row in rows]


def compare(forward_picture, forward, other):
    """(pixels compared, share within CLOSE, worst difference) over the forward picture's scene pixels."""
    forward_rows, forward_channels = forward_picture[3], forward_picture[2]
    rows, channels = other[3], other[2]
    count = close = worst = 0
    for mask, forward_row, row in zip(forward, forward_rows, rows):
        if forward_channels == channels:
            differences = pictures.row_differences(forward_row, row, channels)
        else:
            differences = [max(abs(a - b) for a, b in zip(forward_row[x * forward_channels:x * forward_channels + 3],
                                                           row[x * channels:x * channels + 3]))
                           for x in range(len(mask))]
        found = list(itertools.compress(differences, mask))
        count += len(found)
        close += sum(map(CLOSE.__ge__, found))
        worst = max([worst] + found)
    return count, close / float(max(count, 1)), worst


def check_picture(path):
    problems = sample_run.check_colours(path, [("the clear colour at the top left", (0, 959), CLEAR)])
    forward_path = sample_run.extra_picture(path, "Forward")
    problems += sample_run.check_colours(forward_path, [("the forward picture's clear colour", (0, 959), CLEAR)])
    if problems:
        return problems
    forward_picture = png_pixels.read_png(forward_path)
    forward = scene_pixels(*forward_picture)
    shown = sum(sum(mask) for mask in forward)
    width, height = forward_picture[0], forward_picture[1]
    if shown < width * height // 2:
        return ["the forward picture shows the scene in only %d pixels" % shown]
    for label, picture in (("deferred", path), ("pre-pass", sample_run.extra_picture(path, "PrePass"))):
        try:
            other = png_pixels.read_png(picture)
        except (ValueError, IndexError, OSError) as error:
            problems.append("the %s picture %s is not readable: %s" % (label, picture, error))
            continue
        if (other[0], other[1]) != (width, height):
            problems.append("the %s picture is %dx%d" % ((label,) + other[:2]))
            continue
        count, share, worst = compare(forward_picture, forward, other)
        if share < CLOSE_SHARE or worst > WORST:
            problems.append("the %s picture differs from the forward one: %.2f%% of %d scene pixels within %d, "
                            "worst %d (at least %.1f%% within %d, none beyond %d)" %
                            (label, share * 100, count, CLOSE, worst, CLOSE_SHARE * 100, CLOSE, WORST))
        covered = _COVERED.get(label)
        expected = shown / float(FACTOR * FACTOR)
        if covered is not None and abs(covered - expected) > expected * COVERAGE_TOLERANCE:
            problems.append("the %s camera's buffer held %d object pixels, the forward picture shows %.0f" %
                            (label, covered, expected))
    return problems
