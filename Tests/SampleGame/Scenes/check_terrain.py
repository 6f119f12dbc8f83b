"""Checks of "Terrain" (Scripts/Terrain/TerrainProbe.cs): the terrain asset
"Hill" loads with the scene, and its base map, blended from the green and the
brown layer at full weight, shows each layer's colour on its half; no splat
map or base map problem is logged. The picture: the terrain drawn with its splat
material, green on the left half and brown on the right, the hill rising
above the horizon in the middle under the clear colour, and no terrain shader
missing."""

import re

import sample_run

FOUND = "Terrain: asset Hill found 1"
BASEMAP = re.compile(r"^Terrain: basemap 64 left (\d+) (\d+) (\d+) right (\d+) (\d+) (\d+)$")
GREEN = (60, 140, 60)
BROWN = (150, 110, 70)
CLEAR = (51, 51, 51)  # (0.2, 0.2, 0.2)
# The messages of the splat maps and the base map.
PROBLEMS = ("Unable to create base map", "TerrainData is missing splat texture", "Failed to get pixels of splat texture",
            "splatdatabase alphamap", "Unable to retrieve image reference",
            "Unable to find shaders used for the terrain engine")
# The messages of the detail layers and the detail renderer.
DETAIL_PROBLEMS = ("Terrain has zero detail resolution", "Terrain detail data is inconsistent",
                   "Detail removed: invalid detail layer", "Unable to find shaders used for the terrain engine")


def blends(colour):
    """A layer at weight 255: (c * 255) >> 8 in gamma space, c itself in linear space."""
    return [tuple((c * 255) >> 8 for c in colour), colour]


def close(found, colour):
    return any(all(abs(a - b) <= 2 for a, b in zip(found, expected)) for expected in blends(colour))


def check_log(lines):
    problems = sample_run.expect_lines(lines, [FOUND])
    matches = [m for m in (BASEMAP.match(line) for line in lines) if m]
    if len(matches) != 1:
        problems.append("%d base map lines instead of one" % len(matches))
    else:
        values = [int(v) for v in matches[0].groups()]
        left, right = tuple(values[:3]), tuple(values[3:])
        if not close(left, GREEN):
            problems.append("the base map's left half is %s, not the green layer %s" % (left, GREEN))
        if not close(right, BROWN):
            problems.append("the base map's right half is %s, not the brown layer %s" % (right, BROWN))
    for line in lines:
        if any(problem in line for problem in PROBLEMS + DETAIL_PROBLEMS):
            problems.append("logged: %s" % line)
    return problems


def first_ground_row(path, x):
    """Rows down from the top of column x to its first pixel that is not the clear colour (None: none)."""
    width, height, channels, rows = sample_run.read_picture(path)
    for row in range(height):
        value = tuple(rows[row][x * channels:x * channels + 3])
        if not sample_run.near(CLEAR, value):
            return row
    return None


def check_picture(path):
    problems = sample_run.check_colours(path, [("the clear colour at the top left", (0, 959), CLEAR),
                                               ("the clear colour at the top right", (1279, 959), CLEAR),
                                               ("the green layer in the lower left", (320, 100), GREEN),
                                               ("the brown layer in the lower right", (960, 100), BROWN)])
    if problems:
        return problems
    rows = [first_ground_row(path, x) for x in (320, 640, 960)]
    if None in rows:
        return ["a column without terrain: first ground rows %s" % rows]
    if rows[1] + 20 > min(rows[0], rows[2]):
        problems.append("no hill above the horizon: first ground rows %s in columns 320, 640, 960" % rows)
    return problems
