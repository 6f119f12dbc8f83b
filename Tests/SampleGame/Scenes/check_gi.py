"""Checks of "GI" (Scenes/GIScene.cpp holds the same numbers).

A grey wall and floor lit only by realtime GI from an emissive panel on the
floor in front of the wall: red at first, green from frame 45 (its material
rendered again), blue from frame 85 (the emission override). The probe script
(Scripts/GI/GIProbe.cs) logs the light probes' constant terms in front of
the panel at frames 40, 80 and 120, each dominated by that frame's panel
colour, and has each of those frames captured: the wall just above the panel
glows in the panel's colour, its far upper corner much less. The worker
threads are set up once; no GI data fails to load or to enter the solver.
"""

import math
import re

import sample_run

WIDTH, HEIGHT = 1280, 960
TAN_HALF_FOV = math.tan(math.radians(30.0))
ASPECT = 4.0 / 3.0
CAMERA = (0.0, 1.2, -3.0)
# Looking at (0, 0.8, 2): pitched down by atan(0.4 / 5).
PITCH = math.atan2(0.4, 5.0)
ABOVE_PANEL = (0.0, 0.3, 1.99)
FAR_CORNER = (1.8, 2.3, 1.99)

# Frame, the panel's colour channel then, and the picture's suffix (None: the scene's own).
FRAMES = ((40, 0, "frame40"), (80, 1, "frame80"), (120, 2, None))
CHANNELS = ("red", "green", "blue")
PROBE_FLOOR = 20
PROBE_RATIO = 4
GLOW_LEAD = 30
CORNER_DROP = 20

# The overlay in the capture (twice the screen's pixels): the frame from 8 to
# 951, the texture from 10 to 949, both ways, y from the bottom row.
OVERLAY_FRAME = ((8, 480), (480, 8))
OVERLAY_TEXTURE = (10, 940)
WALL_RECT_CENTRE = (0.25, 10.0 / 64.0)  # the wall's texels (0, 0)-(32, 20) of the atlas
PANEL_RECT_CENTRE = (44.0 / 64.0, 2.0 / 64.0)  # the panel's texels (40, 0)-(48, 4)
UV_COLOR = (125, 176, 250)
WHITE = (255, 255, 255)

FORBIDDEN = ("Error adding", "Failed loading system data", "Failed to issue albedo update", "Failed opening GI file",
             "Failed reading from")
WORKERS = re.compile(r"^Setting up \d+ worker threads for Enlighten\.")
PROBE = re.compile(r"^GI: frame (\d+) probe (-?\d+) (-?\d+) (-?\d+)$")


def project(point):
    """(x, y) pixel of a world point in the capture, y from the bottom row."""
    d = [p - c for p, c in zip(point, CAMERA)]
    forward = (0.0, -math.sin(PITCH), math.cos(PITCH))
    up = (0.0, math.cos(PITCH), math.sin(PITCH))
    z = sum(a * b for a, b in zip(d, forward))
    y = sum(a * b for a, b in zip(d, up))
    x = d[0]
    return (int(round(WIDTH / 2 + x / (z * TAN_HALF_FOV * ASPECT) * WIDTH / 2)),
            int(round(HEIGHT / 2 + y / (z * TAN_HALF_FOV) * HEIGHT / 2)))


def overlay_point(u, v):
    start, size = OVERLAY_TEXTURE
    return (int(start + u * size), int(start + v * size))


def check_overlay(path, own):
    """The overlay picture's frame, UV rectangle and texels; no frame in the scene's own picture."""
    problems = []
    overlay = sample_run.extra_picture(path, "overlay")
    try:
        _, frame = sample_run.pixels(overlay, list(OVERLAY_FRAME))
        _, (wall, panel) = sample_run.pixels(overlay, [overlay_point(*WALL_RECT_CENTRE), overlay_point(*PANEL_RECT_CENTRE)])
        _, after = sample_run.pixels(own, list(OVERLAY_FRAME))
    except (ValueError, IndexError, OSError, TypeError) as error:
        return ["overlay: no readable picture at %s: %s" % (overlay, error)]
    for point, colour in zip(OVERLAY_FRAME, frame):
        if not sample_run.near(WHITE, colour, 24):
            problems.append("overlay: the frame at %s is %s, not white" % (point, colour))
    if not sample_run.near(UV_COLOR, wall, 24):
        problems.append("overlay: the wall's UV rectangle is %s, not %s" % (wall, UV_COLOR))
    if panel[2] < 10 or panel[2] < 2 * max(panel[0], panel[1]) + 5:
        problems.append("overlay: the panel's irradiance texels are %s, not blue" % (panel,))
    if any(sample_run.near(WHITE, colour, 24) for colour in after):
        problems.append("the scene's own picture still shows the overlay's frame: %s" % (after,))
    return problems


def check_log(lines):
    problems = sample_run.expect_lines(lines, ["GI: done", "GI: overlay cycle True texture Irradiance"])
    workers = [line for line in lines if WORKERS.match(line)]
    if len(workers) != 1:
        problems.append("%d worker set-up lines, not 1" % len(workers))
    for line in lines:
        if line.startswith(FORBIDDEN):
            problems.append("a GI failure: " + line)
    probes = {}
    for line in lines:
        match = PROBE.match(line)
        if match:
            probes[int(match.group(1))] = [int(v) for v in match.groups()[1:]]
    for frame, channel, _ in FRAMES:
        values = probes.get(frame)
        if values is None:
            problems.append("no probe line of frame %d" % frame)
            continue
        lead = values[channel]
        others = max(v for i, v in enumerate(values) if i != channel)
        if lead < PROBE_FLOOR or lead <= PROBE_RATIO * others:
            problems.append("frame %d: probe %s is not mostly %s (%s at least %d and more than %d x the others)" %
                            (frame, values, CHANNELS[channel], CHANNELS[channel], PROBE_FLOOR, PROBE_RATIO))
    return problems


def check_picture(path):
    problems = []
    for frame, channel, suffix in FRAMES:
        picture = path if suffix is None else sample_run.extra_picture(path, suffix)
        try:
            size, (glow, corner) = sample_run.pixels(picture, [project(ABOVE_PANEL), project(FAR_CORNER)])
        except (ValueError, IndexError, OSError, TypeError) as error:
            problems.append("frame %d: no readable picture at %s: %s" % (frame, picture, error))
            continue
        if size != (WIDTH, HEIGHT):
            problems.append("frame %d: picture of %s, not %s" % (frame, size, (WIDTH, HEIGHT)))
            continue
        others = max(v for i, v in enumerate(glow) if i != channel)
        if glow[channel] < others + GLOW_LEAD:
            problems.append("frame %d: the wall above the panel is %s, not %s by %d levels" %
                            (frame, glow, CHANNELS[channel], GLOW_LEAD))
        if corner[channel] > glow[channel] - CORNER_DROP:
            problems.append("frame %d: the wall's far corner %s is not %d levels darker in %s than above the panel %s"
                            % (frame, corner, CORNER_DROP, CHANNELS[channel], glow))
    return problems + check_overlay(path, path)
