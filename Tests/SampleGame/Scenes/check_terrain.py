"""Checks of "Terrain" (Scripts/Terrain/TerrainProbe.cs): the terrain asset
"Hill" loads with the scene, and its base map, blended from the grass and the
soil layer at full weight, shows each layer's mean colour on its half; no splat
map or base map problem is logged. The picture: the terrain drawn with the
look's lit splat material, grass on the left half and soil on the right (told
by their hue: the light and the textures vary the levels), the hill rising
above the horizon in the middle under the gradient sky, no terrain shader
missing, no detail shader missing; the
golden waving straw standing in its band right of the centre line with the
soil beside it on the same rows. The terrain collider
(Scripts/Terrain/TerrainColliderProbe.cs): rays straight down onto the hill's
centre and onto its slope stop on the heightmap's surface, on the collider of
"Terrain", at the texture coordinate of their place across the terrain, at
the heights the terrain samples and the asset interpolates; after the slope
point's samples are set to a quarter of the height, the ray and the sample
there meet the new height; no warning of the terrain collider is logged. The
probe's field "hill" is read from the level as stored, and no file is
reported corrupted. The ground's anisotropic filtering under the quality
settings' three modes (Scripts/Terrain/TerrainAnisotropy.cs): far flat ground
shimmers less where it is filtered, the soil (level 4) in the game's mode and
with filtering forced on, the grass (level 1) only when it is forced."""

import math
import os
import re

import sample_run

FOUND = "Terrain: asset Hill found 1"
# The probe's field as the level stores it, read in full: no part of the level is read past its bytes.
STORED_FIELD = "Terrain: stored field hill Hill"
CORRUPTED = "is corrupted"
BASEMAP = re.compile(r"^Terrain: basemap 64 left (\d+) (\d+) (\d+) right (\d+) (\d+) (\d+)$")
# The look's grass and soil textures averaged (their smallest mipmaps, which
# the base map samples at the layers' 10 m tiling).
GREEN = (80, 120, 37)
BROWN = (119, 87, 57)
# The scene's camera: above the middle of the near border, pitched down by
# atan(10 / 120), a 60 degree field of view over a 1280 x 960 picture.
CAMERA_POSITION = (100.0, 20.0, -20.0)
CAMERA_PITCH = math.degrees(math.atan2(10.0, 120.0))
CAMERA_FOV = 60.0
PICTURE = (1280, 960)
# The 200 x 200 hill of height 40 at the origin and its grass band (x 112..128, z 24..32).
HILL_SIZE = 200.0
HILL_HEIGHT = 40.0
BAND_X = (0.56 * HILL_SIZE, 0.64 * HILL_SIZE)
BAND_Z = (0.12 * HILL_SIZE, 0.16 * HILL_SIZE)
# The picture check of the grass band (the patches are batched intermediate renderers).
GRASS_DRAWN = True
# The messages of the splat maps and the base map.
PROBLEMS = ("Unable to create base map", "TerrainData is missing splat texture", "Failed to get pixels of splat texture",
            "splatdatabase alphamap", "Unable to retrieve image reference",
            "Unable to find shaders used for the terrain engine")
# The messages of the detail layers and the detail renderer.
DETAIL_PROBLEMS = ("Terrain has zero detail resolution", "Terrain detail data is inconsistent",
                   "Detail removed: invalid detail layer", "Unable to find shaders used for the terrain engine")


RAYCAST = re.compile(r"^Terrain: raycast (\S+) (\S+) height (\S+) collider (.+) uv (\S+) (\S+)$")
SAMPLE = re.compile(r"^Terrain: sample (\S+) (\S+) height (\S+)$")
DATA = re.compile(r"^Terrain: data (\S+) (\S+) height (\S+)$")
RAY_POINTS = ((100.0, 100.0), (60.0, 130.0))
# The slope point after its 9 x 9 samples were set to a quarter of the height.
EDITED_POINT = (60.0, 130.0)
EDITED_HEIGHT = 10.0
# The terrain collider's warnings and errors.
COLLIDER_PROBLEMS = ("is not supported on terrain at the moment", "TerrainColliders can no longer act as triggers",
                     "Could not create tree colliders")


def matches(lines, pattern):
    """(x, z) to the list of matches of pattern, in log order."""
    found = {}
    for line in lines:
        m = pattern.match(line)
        if m:
            found.setdefault((float(m.group(1)), float(m.group(2))), []).append(m)
    return found


def check_collider(lines):
    problems = []
    rays, samples, datas = matches(lines, RAYCAST), matches(lines, SAMPLE), matches(lines, DATA)
    for x, z in RAY_POINTS:
        ray, sample, data = rays.get((x, z)), samples.get((x, z)), datas.get((x, z))
        if not ray or not sample or not data:
            problems.append("no raycast, sample and data lines for %g %g" % (x, z))
            continue
        height, name, u, v = float(ray[0].group(3)), ray[0].group(4), float(ray[0].group(5)), float(ray[0].group(6))
        expected = float(data[0].group(3))
        if abs(height - expected) > 0.01:
            problems.append("the ray at %g %g stopped at %g, not on the surface at %g" % (x, z, height, expected))
        if abs(float(sample[0].group(3)) - height) > 1e-3:
            problems.append("the sampled height at %g %g is %s, the ray stopped at %g" % (x, z, sample[0].group(3), height))
        if name != "Terrain":
            problems.append("the ray at %g %g hit %s, not Terrain" % (x, z, name))
        if abs(u - x / HILL_SIZE) > 0.01 or abs(v - z / HILL_SIZE) > 0.01:
            problems.append("the ray at %g %g has uv %g %g, not %g %g" % (x, z, u, v, x / HILL_SIZE, z / HILL_SIZE))
    centre = rays.get(RAY_POINTS[0])
    if centre and abs(float(centre[0].group(3)) - HILL_HEIGHT) > 0.01:
        problems.append("the hill's centre is at %s, not %g" % (centre[0].group(3), HILL_HEIGHT))
    edited_ray, edited_sample = rays.get(EDITED_POINT, []), samples.get(EDITED_POINT, [])
    if len(edited_ray) < 2 or len(edited_sample) < 2:
        problems.append("no raycast and sample lines after the edit")
    else:
        for what, m in (("ray", edited_ray[1]), ("sample", edited_sample[1])):
            if abs(float(m.group(3)) - EDITED_HEIGHT) > 0.01:
                problems.append("after the edit the %s at %g %g is at %s, not %g" % (what, EDITED_POINT[0], EDITED_POINT[1],
                                                                                  m.group(3), EDITED_HEIGHT))
    for line in lines:
        if any(problem in line for problem in COLLIDER_PROBLEMS):
            problems.append("logged: %s" % line)
    return problems


def blends(colour):
    """A layer at weight 255: (c * 255) >> 8 in gamma space, c itself in linear space."""
    return [tuple((c * 255) >> 8 for c in colour), colour]


def close(found, colour):
    return any(all(abs(a - b) <= 2 for a, b in zip(found, expected)) for expected in blends(colour))


def check_log(lines):
    problems = sample_run.expect_lines(lines, [FOUND, STORED_FIELD])
    problems += ["logged: %s" % line for line in sample_run.scene_span(lines, "Terrain") if CORRUPTED in line]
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
    return problems + check_collider(lines) + check_script_calls(lines)


def is_sky(colour):
    """The gradient sky, down to its pale horizon (the ground tone below it is not)."""
    r, g, b = colour
    return b > r + 30 and b > g + 10


def is_grass(colour):
    r, g, b = colour
    return g > r + 20 and g > b + 40


def is_soil(colour):
    r, g, b = colour
    return r > g + 15 and g > b + 15 and r < 200


def first_ground_row(path, x):
    """Rows down from the top of column x to its first pixel that is not the sky (None: none)."""
    width, height, channels, rows = sample_run.read_picture(path)
    for row in range(height):
        value = tuple(rows[row][x * channels:x * channels + 3])
        if not is_sky(value):
            return row
    return None


def hill_height(x, z):
    """The raised cosine of the hill at world (x, z)."""
    centre = HILL_SIZE * 0.5
    r = math.hypot(x - centre, z - centre) / centre
    return HILL_HEIGHT * (0.5 + 0.5 * math.cos(math.pi * r)) if r < 1.0 else 0.0


def project(point):
    """A world point to pixel (x, y from the bottom) for the scene's camera, which looks along +z pitched down."""
    px, py, pz = (point[i] - CAMERA_POSITION[i] for i in range(3))
    pitch = math.radians(CAMERA_PITCH)
    # Camera space: rotate about x by the pitch (looking down turns +y towards +z).
    cy = py * math.cos(pitch) + pz * math.sin(pitch)
    cz = -py * math.sin(pitch) + pz * math.cos(pitch)
    f = 1.0 / math.tan(math.radians(CAMERA_FOV) / 2)
    width, height = PICTURE
    return (width * (0.5 + 0.5 * f / (width / height) * px / cz), height * (0.5 + 0.5 * f * cy / cz))


def yellow(colour):
    """The golden straw (bright blades over darker straw) under vertex colours that darken it towards its foot."""
    r, g, b = colour
    return r > 150 and g > 140 and b < 90 and abs(r - g) < 40


# The points of the band's ground looked at: a grid of this many steps a side.
BAND_GRID = 40
# The straw's blades stand apart, soil showing between them: at least this
# share of the grid's points over the band are yellow (about 0.07 where the
# textures are filtered per texture, 0.1 with anisotropic filtering forced on).
BAND_YELLOW = 0.05


def band_points(shift=0.0):
    """The pixels that show the band's grid half way up the grass (0.5 to 1
    tall, above its cut-off foot), the band moved shift along x."""
    points = set()
    for i in range(BAND_GRID + 1):
        for j in range(BAND_GRID + 1):
            x = BAND_X[0] + shift + i * (BAND_X[1] - BAND_X[0]) / BAND_GRID
            z = BAND_Z[0] + j * (BAND_Z[1] - BAND_Z[0]) / BAND_GRID
            px, py = project((x, hill_height(x, z) + 0.4, z))
            points.add((int(round(px)), int(round(py))))
    return sorted(points)


def check_grass(path):
    """The straw over the band, yellow at a share of its points, and none on
    the same rows a band's width to its left; the soil layer right beside it."""
    points = band_points()
    width, height = PICTURE
    if any(not (0 <= x < width and 0 <= y < height) for x, y in points):
        return ["the grass band projects outside the picture: %s" % points]
    _, values = sample_run.pixels(path, points)
    found = sum(1 for value in values if yellow(value))
    problems = []
    if found < BAND_YELLOW * len(points):
        problems.append("%d of %d pixels over the grass band are yellow, not %.2f of them" %
                        (found, len(points), BAND_YELLOW))
    left = band_points(-(BAND_X[1] - BAND_X[0]))
    _, values = sample_run.pixels(path, left)
    strays = [(point, value) for point, value in zip(left, values) if yellow(value)]
    if strays:
        problems.append("%d pixels left of the grass band are yellow: %s" % (len(strays), strays[:5]))
    z = sum(BAND_Z) * 0.5
    beside = []
    for x in (BAND_X[0] - 6.0, BAND_X[1] + 6.0):
        px, py = project((x, hill_height(x, z), z))
        beside.append((int(round(px)), int(round(py))))
    _, values = sample_run.pixels(path, beside)
    for point, value in zip(beside, values):
        if not is_soil(value):
            problems.append("beside the grass band at %s: %s, not the soil layer" % (point, value))
    return problems


def check_picture(path):
    looks = [("the sky at the top left", (0, 959), is_sky, "sky"),
             ("the sky at the top right", (1279, 959), is_sky, "sky"),
             ("the grass layer in the lower left", (320, 100), is_grass, "grass"),
             ("the soil layer in the lower right", (960, 100), is_soil, "soil")]
    try:
        size, values = sample_run.pixels(path, [point for _, point, _, _ in looks])
    except (ValueError, IndexError, OSError, TypeError) as error:
        return ["no readable picture at %s: %s" % (path, error)]
    if size != PICTURE:
        return ["picture size %dx%d" % size]
    problems = ["%s at %s is %s, not %s" % (name, point, value, what)
                for (name, point, test, what), value in zip(looks, values) if not test(value)]
    if problems:
        return problems
    rows = [first_ground_row(path, x) for x in (320, 640, 960)]
    if None in rows:
        return ["a column without terrain: first ground rows %s" % rows]
    if rows[1] + 20 > min(rows[0], rows[2]):
        problems.append("no hill above the horizon: first ground rows %s in columns 320, 640, 960" % rows)
    return problems + (check_grass(path) if GRASS_DRAWN else [])


# The script calls (Scripts/Terrain/TerrainScriptCalls.cs): the hill's two layers in
# one 64-texel alphamap, all green in the west and all brown in the east; a
# rectangle past the alphamap's edge refused; the trees listed as counted; a ray
# onto the first tree stopping on its collider, at least 5 above the ground
# (the top of the "Hill Tree" prefab's 6 m capsule, which the terrain collider
# gives each tree); a tree's colour edited and its move refused;
# an asset made by a script with a 33 x 33 heightmap.
ALPHAMAPS = "Terrain: alphamaps layers 2 prototypes 2 textures 1 size 64 64 tile 10.0000"
WEIGHTS = re.compile(r"^Terrain: weights west (\S+) (\S+) east (\S+) (\S+)$")
OUTSIDE = "Terrain: weights outside refused Invalid argument for GetAlphaMaps"
TREES = re.compile(r"^Terrain: trees (\d+) listed (\d+) prototypes (\d+)$")
TREE_RAY = re.compile(r"^Terrain: tree raycast height (\S+) ground (\S+)$")
TREE_EDIT = "Terrain: tree edit colour 200 move refused Cannot change the tree position."
NEW_ASSET = "Terrain: new asset heightmap 33 33"
TREE_TOP_ABOVE_GROUND = 5.0


def check_script_calls(lines):
    problems = sample_run.expect_lines(lines, [ALPHAMAPS, OUTSIDE, NEW_ASSET])
    weights = [m for m in (WEIGHTS.match(line) for line in lines) if m]
    if len(weights) != 1:
        problems.append("%d weight lines instead of one" % len(weights))
    elif any(abs(float(v) - e) > 0.01 for v, e in zip(weights[0].groups(), (1.0, 0.0, 0.0, 1.0))):
        problems.append("the weights are %s, not green (1, 0) in the west and brown (0, 1) in the east" %
                        (weights[0].groups(),))
    trees = [m for m in (TREES.match(line) for line in lines) if m]
    if len(trees) != 1:
        return problems + ["%d tree count lines instead of one" % len(trees)]
    count, listed = int(trees[0].group(1)), int(trees[0].group(2))
    if count != listed:
        problems.append("%d trees counted, %d listed" % (count, listed))
    if count != len(TREE_PLACES) or int(trees[0].group(3)) != 1:
        # The generator plants its four trees of the one "Hill Tree" prototype.
        problems.append("%d trees of %s prototypes, not %d of one" % (count, trees[0].group(3), len(TREE_PLACES)))
    rays = [m for m in (TREE_RAY.match(line) for line in lines) if m]
    if len(rays) != 1:
        problems.append("%d tree raycast lines instead of one" % len(rays))
    elif float(rays[0].group(1)) < float(rays[0].group(2)) + TREE_TOP_ABOVE_GROUND:
        problems.append("the ray onto the first tree stopped at %s, not 5 above the ground at %s" % rays[0].groups())
    problems += sample_run.expect_lines(lines, [TREE_EDIT])
    return problems


# The hill's trees (Scripts/Terrain/TerrainTreeProbe.cs): the prefab "Hill
# Tree" loads with the terrain asset; its four trees stand on the hill's
# surface; two near ones drawn as meshes (lit) and two far ones as imposter
# billboards (flat) show the blossom's pink a little above their bases,
# which the camera's projection finds; no tree warning is logged.
TREE_PREFAB = "Terrain: tree prefab Hill Tree found 1"
TREE = re.compile(r"^Terrain: tree (\S+) (\S+) height (\S+)$")
# The generator's normalised places: near, near, far left, far right.
TREE_PLACES = ((0.45, 0.09), (0.4, 0.1), (0.2, 0.45), (0.8, 0.45))
# Where on the trees to look: above the trunk, on the cone (radius 2 from 1 to 8).
TREE_LOOK_HEIGHT = 2.5
TREE_PROBLEMS = ("The tree ", "A tree couldn't be loaded", "Tree removed: invalid prototype",
                 "Cannot add tree instance", "Unable to find shaders used for the terrain engine")


def tree_places():
    return [(round(u * HILL_SIZE, 4), round(v * HILL_SIZE, 4)) for u, v in TREE_PLACES]


def check_trees_log(lines):
    problems = sample_run.expect_lines(lines, [TREE_PREFAB])
    found = matches(lines, TREE)
    for x, z in tree_places():
        line = found.get((x, z))
        if not line:
            problems.append("no tree line for %g %g" % (x, z))
        elif abs(float(line[0].group(3)) - hill_height(x, z)) > 0.25:
            problems.append("the tree at %g %g stands at %s, not on the hill at %.3f" % (x, z, line[0].group(3),
                                                                                        hill_height(x, z)))
    for line in lines:
        if any(problem in line for problem in TREE_PROBLEMS):
            problems.append("logged: %s" % line)
    return problems


def pink(value):
    """The blossom (0.85, 0.35, 0.65), lit or flat: red well above green, blue above green."""
    r, g, b = value
    return r > g + 70 and b > g + 40 and r > b


def check_trees_picture(path):
    """Each tree shows the pink in a few pixels around its point above the base."""
    problems = []
    width, height = PICTURE
    for x, z in tree_places():
        base = project((x, hill_height(x, z), z))
        px, py = project((x, hill_height(x, z) + TREE_LOOK_HEIGHT, z))
        if not (0 <= px < width and 0 <= py < height):
            problems.append("the tree at %g %g projects outside the picture: %s" % (x, z, (px, py)))
            continue
        points = [(int(round(px)) + dx, int(round(py)) + dy) for dx in (-2, 0, 2) for dy in (-2, 0, 2)]
        _, values = sample_run.pixels(path, points)
        if sum(1 for value in values if pink(value)) < 5:
            problems.append("the tree at %g %g (base at pixel %d %d) is not pink above its base: %s" %
                            (x, z, int(base[0]), int(base[1]), values))
    return problems



# The ground's anisotropic filtering (Scripts/Terrain/TerrainAnisotropy.cs):
# the soil asks for level 4, the grass for none; the pictures "aniso-off"
# (the quality settings' mode 0) and "aniso-forced" (mode 2) beside the
# scene's own (mode 1, each texture's level).
ANISOTROPY_LINES = [
    "Terrain: anisotropic filtering 1, grass level 1 soil level 4 (stored 4)",
    "Terrain: anisotropic filtering 0 for aniso-off",
    "Terrain: anisotropic filtering 2 for aniso-forced",
    "Terrain: anisotropic filtering 1 for the scene's picture",
]
# Patches of flat ground far along the view, away from the trees and the
# straw (left, bottom, right, top; y from the bottom): grass on the left,
# soil on the right.
FAR_GRASS = (250, 400, 449, 519)
FAR_SOIL = (1120, 400, 1279, 519)
# How far the filtered ground's shimmer must fall below the unfiltered's
# (about 0.41 for the grass forced to level 9, 0.72 for the soil at level 4 on
# llvmpipe), and how close two pictures of one filtering keep it (they are
# taken two frames apart).
FILTERED_GRASS = 0.6
FILTERED_SOIL = 0.85
SAME_FILTERING = 0.1


def shimmer(path, box):
    """The mean difference of luminance (0.3 r + 0.6 g + 0.1 b) between each
    pixel of box and its right neighbour: the texels' aliasing where the
    ground is seen at a grazing angle, which anisotropic filtering smooths."""
    width, height, channels, rows = sample_run.read_picture(path)
    left, bottom, right, top = box
    total = count = 0
    for y in range(bottom, top + 1):
        row = rows[height - 1 - y]
        r, g, b = (row[left * channels + i:(right + 1) * channels:channels] for i in range(3))
        luminance = [3 * u + 6 * v + w for u, v, w in zip(r, g, b)]
        total += sum(abs(p - q) for p, q in zip(luminance, luminance[1:]))
        count += len(luminance) - 1
    return total / (10.0 * count) if count else 0.0


def check_anisotropy_log(lines):
    return sample_run.expect_lines(lines, ANISOTROPY_LINES)


def check_anisotropy_pictures(path):
    """Mode 0 leaves the soil shimmering as the grass does, mode 1 filters the
    soil alone (the grass shimmers as in mode 0), mode 2 both (the soil at
    least as smoothly as mode 1)."""
    shots = {"off": sample_run.extra_picture(path, "aniso-off"), "game": path,
             "forced": sample_run.extra_picture(path, "aniso-forced")}
    missing = ["no picture %s" % shot for shot in shots.values() if not shot or not os.path.isfile(shot)]
    if missing:
        return missing
    grass = {mode: shimmer(shot, FAR_GRASS) for mode, shot in shots.items()}
    soil = {mode: shimmer(shot, FAR_SOIL) for mode, shot in shots.items()}
    problems = []
    if not grass["forced"] < FILTERED_GRASS * min(grass["off"], grass["game"]):
        problems.append("the far grass shimmers %.3f with filtering forced on, not below %.2f of %.3f off and %.3f "
                        "in the game's mode" % (grass["forced"], FILTERED_GRASS, grass["off"], grass["game"]))
    if abs(grass["game"] - grass["off"]) > SAME_FILTERING * grass["off"]:
        problems.append("the far grass (level 1) shimmers %.3f in the game's mode and %.3f off, not alike" %
                        (grass["game"], grass["off"]))
    if not soil["game"] < FILTERED_SOIL * soil["off"]:
        problems.append("the far soil (level 4) shimmers %.3f in the game's mode, not below %.2f of %.3f off" %
                        (soil["game"], FILTERED_SOIL, soil["off"]))
    if soil["forced"] > (1.0 + SAME_FILTERING) * soil["game"]:
        problems.append("the far soil shimmers %.3f with filtering forced on, more than %.3f in the game's mode" %
                        (soil["forced"], soil["game"]))
    return problems


# The hill's own checks above, then its trees' and its ground's filtering.
check_hill_log = check_log
check_hill_picture = check_picture


def check_log(lines):
    return check_hill_log(lines) + check_trees_log(lines) + check_anisotropy_log(lines)


def check_picture(path):
    return check_hill_picture(path) + check_trees_picture(path) + check_anisotropy_pictures(path)
