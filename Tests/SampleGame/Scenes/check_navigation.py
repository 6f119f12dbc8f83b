"""Checks of "Navigation" (Scripts/Navigation/NavigationWalker.cs and
NavigationBlocker.cs): the walker's agent heads for the south gap of the
wall; the carving blocker closes that gap at frame 25, so the agent goes
round through the north gap, crosses the trench on the off-mesh link and
arrives on the island in time; no agent fails to join and the scene's
navigation data loads, with the scene "NavigationArea" loaded beside this
one, before the walker sets out; the NavigationQueries script's sample, path, ray, blocker,
link and triangulation answers; the picture shows the camera's clear colour."""

import re

import sample_run

START = "Navigation started: destination (20.5, 4.5), stopping distance 0.5"
# The floor's data comes with a scene loaded beside this one (loading mode 1).
LOADED = "Navigation data loaded beside the scene: NavigationArea loaded True, walker on the mesh True"
DESTINATION = (20.5, 4.5)
# The northern route at full speed takes a little over 310 frames; the crowd
# alone, with the tile swapped at frame 26 for one without the south gap,
# arrives at frame 336.
ARRIVAL_FRAMES = (310, 420)
PLACED = "Navigation blocker placed at frame 25"
CLEAR = (51, 51, 51)  # (0.2, 0.2, 0.2)

POSITION = re.compile(r"^Navigation frame (\d+): agent at \((-?[\d.]+), (-?[\d.]+)\)$")
ON_LINK = re.compile(r"^Navigation agent on the off-mesh link at frame (\d+)$")
ARRIVED = re.compile(r"^Navigation agent arrived at frame (\d+) at \((-?[\d.]+), (-?[\d.]+)\)$")


def check_route(lines):
    """Problems of the walk: arrival, the link and the way around the wall."""
    problems = []
    positions = [(int(m.group(1)), float(m.group(2)), float(m.group(3)))
                 for m in (POSITION.match(line) for line in lines) if m]
    links = [int(m.group(1)) for m in (ON_LINK.match(line) for line in lines) if m]
    arrivals = [m for m in (ARRIVED.match(line) for line in lines) if m]
    if not arrivals:
        return ["the agent did not arrive"]
    frame, x, z = int(arrivals[0].group(1)), float(arrivals[0].group(2)), float(arrivals[0].group(3))
    if not ARRIVAL_FRAMES[0] <= frame <= ARRIVAL_FRAMES[1]:
        problems.append("arrival at frame %d, not in %d to %d" % (frame, ARRIVAL_FRAMES[0], ARRIVAL_FRAMES[1]))
    if ((x - DESTINATION[0]) ** 2 + (z - DESTINATION[1]) ** 2) ** 0.5 > 0.6:
        problems.append("arrival at (%.1f, %.1f), farther than 0.6 from the destination" % (x, z))
    if len(links) != 1:
        problems.append("%d off-mesh link lines instead of one" % len(links))
    else:
        link = links[0]
        if link >= frame:
            problems.append("the link line does not come before the arrival")
        if any(px >= 15.0 for n, px, _ in positions if n < link):
            problems.append("a position at x >= 15 before the link")
        if any(px <= 16.0 for n, px, _ in positions if link + 20 <= n):
            problems.append("a position at x <= 16 from 20 frames after the link")
    if not any(11.0 < px < 13.0 and pz >= 10.0 for _, px, pz in positions):
        problems.append("no position in the north gap")
    if PLACED not in lines:
        problems.append("no line %r" % PLACED)
    else:
        placed = lines.index(PLACED)
        after = [m for m in (POSITION.match(line) for line in lines[placed + 1:]) if m]
        if any(11.0 < float(m.group(2)) < 13.0 and float(m.group(3)) <= 2.0 for m in after):
            problems.append("a position in the south gap after the blocker closed it")
    if any(11.0 < px < 13.0 and 2.1 < pz < 9.9 for _, px, pz in positions):
        problems.append("a position inside the wall")
    return problems


QUERY_LINES = [
    "Navigation query: sample True (4.5, 0.0, 4.5)",
    "Navigation query: sample False",
    "Navigation query: path 0 corners 2",
    "Navigation query: blocker size (2.0, 1.0, 2.0) carving True",
    "Navigation query: link activated True area 0",
]
RAYCAST = re.compile(r"^Navigation query: raycast True at \((-?[\d.]+), (-?[\d.]+)\)$")
TRIANGULATION = re.compile(r"^Navigation query: triangulation (\d+) vertices (\d+) indices$")


def check_queries(lines):
    """Problems of the NavigationQueries script's answers."""
    problems = sample_run.expect_lines(lines, QUERY_LINES)
    rays = [m for m in (RAYCAST.match(line) for line in lines) if m]
    # The wall's face is at x 11, less at most the walkable radius where the tile's polygons are eroded.
    if not rays:
        problems.append("no raycast query line that hit")
    elif not 10.3 <= float(rays[0].group(1)) <= 11.05:
        problems.append("the query ray stopped at x %s, not between 10.3 and 11.05" % rays[0].group(1))
    triangles = [m for m in (TRIANGULATION.match(line) for line in lines) if m]
    if not triangles:
        problems.append("no triangulation query line")
    else:
        vertices, indices = int(triangles[0].group(1)), int(triangles[0].group(2))
        if vertices <= 0 or indices <= 0 or indices % 3 != 0:
            problems.append("triangulation of %d vertices and %d indices" % (vertices, indices))
    return problems


def check_log(lines):
    problems = sample_run.expect_lines(lines, [LOADED, START]) + check_queries(lines)
    if LOADED in lines and START in lines and lines.index(LOADED) > lines.index(START):
        problems.append("the walker set out before the floor's data was loaded")
    if any("Failed to create agent" in line for line in lines):
        problems.append("an agent failed to join the crowd")
    if any("Loading NavMesh failed" in line or "Creating NavMesh failed" in line for line in lines):
        problems.append("the scene's navigation data did not load")
    return problems + check_route(lines)


def check_picture(path):
    return sample_run.check_colours(path, [
        ("the clear colour at the top left", (0, 959), CLEAR),
    ])
