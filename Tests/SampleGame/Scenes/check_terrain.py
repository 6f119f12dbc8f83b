"""Checks of "Terrain" (Scripts/Terrain/TerrainProbe.cs): the terrain asset
"Hill" loads with the scene, and its base map, blended from the green and the
brown layer at full weight, shows each layer's colour on its half; no splat
map or base map problem is logged; the picture shows the camera's clear colour."""

import re

import sample_run

FOUND = "Terrain: asset Hill found 1"
BASEMAP = re.compile(r"^Terrain: basemap 64 left (\d+) (\d+) (\d+) right (\d+) (\d+) (\d+)$")
GREEN = (60, 140, 60)
BROWN = (150, 110, 70)
CLEAR = (51, 51, 51)  # (0.2, 0.2, 0.2)
# The messages of the splat maps and the base map.
PROBLEMS = ("Unable to create base map", "TerrainData is missing splat texture", "Failed to get pixels of splat texture",
            "splatdatabase alphamap", "Unable to retrieve image reference")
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


def check_picture(path):
    return sample_run.check_colours(path, [("the clear colour at the top left", (0, 959), CLEAR)])
