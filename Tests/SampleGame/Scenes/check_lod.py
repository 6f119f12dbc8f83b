"""Checks of "LOD": the levels the camera drew at each of the probe's places
(Scripts/LOD/LODProbe.cs), from the renderers' visibility, and the pictures
of those places: the red pillar of LOD 0 near, the yellow cube of LOD 1 in
the middle, the blue slab of LOD 2 far, nothing beyond, and the pillar again
in the scene's own picture, taken back near. Each picture's silhouette is
measured against the box's front face at that distance (60 degrees of view)."""

import sample_run

CLEAR = (26, 26, 31)  # (0.1, 0.1, 0.12)
WIDTH, HEIGHT = 1280, 960
EDGE_TOLERANCE = 4

# name: (width, height, depth, colour) of each level's box.
LEVELS = {
    "Pillar": ((0.6, 1.8, 0.6), (230, 77, 51)),
    "Cube": ((1.2, 1.2, 1.2), (230, 204, 51)),
    "Slab": ((1.8, 0.6, 0.6), (51, 128, 230)),
}

LINES = [
    "LOD: group of 3 levels, size 2.00: LOD 0 above 0.50 Pillar LOD 1 above 0.25 Cube LOD 2 above 0.10 Slab",
    # A group of size 2 at distance d stands 2 / (d x 2 tan 30) high on screen.
    "LOD: at 2.50 drew Pillar (LOD 0)",
    "LOD: at 5.00 drew Cube (LOD 1)",
    "LOD: at 10.00 drew Slab (LOD 2)",
    "LOD: at 25.00 drew nothing",
]

# The extra captures by suffix, and the scene's own picture (suffix None):
# the camera's distance and the level it shows.
PICTURES = [("near", 2.5, "Pillar"), ("middle", 5.0, "Cube"), ("far", 10.0, "Slab"), ("beyond", 25.0, None),
            (None, 2.5, "Pillar")]


def check_log(lines):
    problems = sample_run.expect_lines(lines, LINES)
    order = [line for line in sample_run.scene_lines(lines, "LOD") if line in LINES]
    if order != [line for line in LINES if line in order]:
        problems.append("the lines come in another order")
    return problems


def expected_box(distance, level):
    """The front face of the level's box, centred in view, at distance."""
    (width, height, depth), _ = LEVELS[level]
    scale = (HEIGHT / 2) / ((distance - depth / 2) * 0.57735027)
    half_w, half_h = width / 2 * scale, height / 2 * scale
    return (int(round(WIDTH / 2 - half_w)), int(round(HEIGHT / 2 - half_h)), int(round(WIDTH / 2 + half_w)),
            int(round(HEIGHT / 2 + half_h)))


def check_picture(path):
    problems = []
    for suffix, distance, level in PICTURES:
        picture = path if suffix is None else sample_run.extra_picture(path, suffix)
        label = suffix or "back near"
        if level is None:
            expectations = [("%s: the middle" % label, (WIDTH // 2, HEIGHT // 2), CLEAR)]
        else:
            expectations = [("%s: the %s" % (label, level.lower()), (WIDTH // 2, HEIGHT // 2), LEVELS[level][1])]
        expectations.append(("%s: the corner" % label, (0, 0), CLEAR))
        found_problems = sample_run.check_colours(picture, expectations)
        problems += found_problems
        if found_problems and found_problems[0].startswith("no picture"):
            continue
        found = sample_run.silhouette(picture, CLEAR)
        if level is None:
            if found is not None:
                problems.append("%s: something is drawn at %s" % (label, found))
            continue
        want = expected_box(distance, level)
        if found is None or any(abs(a - b) > EDGE_TOLERANCE for a, b in zip(found, want)):
            problems.append("%s: the silhouette covers %s, not the %s's %s" % (label, found, level.lower(), want))
    return problems
