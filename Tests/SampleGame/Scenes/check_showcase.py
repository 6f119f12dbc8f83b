"""Checks of "Showcase" (Scenes/ShowcaseScene.cpp, Scripts/Showcase/
ShowcaseGuide.cs), the tour's last scene, a small level of what the other
scenes show one by one. The log: the walker set out on the baked floor,
passed half way and arrived at its goal; it shoved both crates; the camp
fire's sound plays; its Animator plays "Walk" with each picture, its
normalized time advancing by cycles between them and the left leg swung
within the clip's 32 degrees, differently at the start and half way. The three pictures along the walk ("start", "half-way"
and the last): the walker's blue figure where the log puts it, the crates
(where they stood at the start, shoved off that place at the end), the fire's
orange flames (once they have risen), the trees' crowns, the shadows on the lit
grass and, at the start, each crate's shadow on the path where the sun puts it,
the stamina bar full at the start and down to a third at the end,
and the canvas title "Orvel"; the terrain: the grey flagstones of the path
along the walk, bare soil on the hillsides left and right behind the play
area, and the hills rising above the line where a flat land as deep would
end; the rig: its purple legs where the walker is, apart in a stride at
the start and the end (standing, they would overlap in a quarter metre)."""

import re

import pictures
import sample_run

EXPECTED_REPORTS = ()

at = pictures.looking((10.0, 9.0, -7.0), (10.0, 0.0, 5.0))
CRATES = [(7.0, 0.5, 6.0), (12.0, 0.5, 6.3)]
FIRE = (16.0, 0.1, 9.0)
# Tree crowns that stand against the sky: the crown's middle.
CROWNS = [(5.0, 3.2, 12.5), (19.0, 2.9, 12.0)]
# The canvas on the 640 x 480 screen, captured at twice its size: the
# stamina bar's anchors (0.06, 0.89)-(0.44, 0.93), the title's (0.55, 0.84)-(0.98, 0.98).
BAR = (int(0.06 * 1280), int(0.89 * 960), int(0.44 * 1280), int(0.93 * 960))
TITLE = (int(0.55 * 1280), int(0.84 * 960), int(0.98 * 1280), int(0.98 * 960))

LINES = [
    "Showcase: walker on the floor True, sent True to 18.0 6.0",
    "Showcase: start: walker at 2.0 6.0",
    "Showcase: half way: walker past x 10",
    "Showcase: sound playing True clip Tone",
]
ARRIVED = re.compile(r"^Showcase: arrived at (1[78]\.\d) (\d+\.\d)$")
SHOVED = re.compile(r"^Showcase: crate (\d) shoved (\d+\.\d) m$")
POSE = re.compile(r"^Showcase: (start|half way|last): walker at (-?\d+\.\d) (-?\d+\.\d), state Walk (True|False), "
                  r"normalized time (-?\d+\.\d\d), left leg (-?\d+\.\d)$")
# How far (degrees) the walk clip swings the legs either way.
LEG_SWING = 32.0


def check_log(lines):
    problems = sample_run.expect_lines(lines, LINES)
    arrived = [m for m in map(ARRIVED.match, lines) if m]
    if len(arrived) != 1 or abs(float(arrived[0].group(2)) - 6.0) > 0.3:
        problems.append("the walker did not arrive near (18, 6) once: %s" %
                        [l for l in lines if l.startswith("Showcase: arrived") or l.startswith("Showcase: not arrived")])
    shoved = {int(m.group(1)): float(m.group(2)) for m in map(SHOVED.match, lines) if m}
    if sorted(shoved) != [1, 2] or min(shoved.values()) < 1.0:
        problems.append("the crates were not both shoved by at least 1 m: %s" % shoved)
    return problems + check_poses(lines)


def check_poses(lines):
    """The Animator's state, time and the left leg with each picture."""
    poses = {m.group(1): m for m in map(POSE.match, lines) if m}
    if sorted(poses) != ["half way", "last", "start"]:
        return ["the walker's pose was not logged with the three pictures: %s" %
                [l for l in lines if ", state Walk" in l]]
    problems = []
    times = [float(poses[w].group(5)) for w in ("start", "half way", "last")]
    legs = {w: float(poses[w].group(6)) for w in poses}
    for when, m in poses.items():
        if m.group(4) != "True":
            problems.append("%s: the Animator does not play Walk" % when)
        if abs(legs[when]) > LEG_SWING + 0.5:
            problems.append("%s: the left leg swung %.1f degrees, past the clip's %.0f" % (when, legs[when], LEG_SWING))
    if not 0.0 < times[0] < 0.5 or not times[0] + 1.0 < times[1] < times[2] - 1.0:
        problems.append("the Animator's normalized time did not advance by cycles: %s" % times)
    if abs(legs["start"] - legs["half way"]) < 20.0:
        problems.append("the left leg swung %.1f at the start and %.1f half way: not a different pose" %
                        (legs["start"], legs["half way"]))
    return problems


blue = pictures.figure_blue
planks = pictures.planks_brown


def flame(rgb):
    return pictures.hue_near(rgb, 28, spread=14, saturation=0.6, value=0.7)


def leaves(rgb):
    return pictures.hue_near(rgb, 100, spread=35, saturation=0.3, value=0.1)


def green_bar(rgb):
    return pictures.hue_near(rgb, 120, spread=15, saturation=0.5, value=0.6)


def title(rgb):
    return pictures.hue_near(rgb, 45, spread=12, saturation=0.5, value=0.6)


def shadowed_grass(rgb):
    return pictures.hue_near(rgb, 95, spread=35, saturation=0.3, value=0.02) and pictures.hsv(rgb)[2] < 0.2


def legs(rgb):
    """The walker's trousers (tint 0.55, 0.2, 0.7), lit."""
    return pictures.hue_near(rgb, 282, spread=22, saturation=0.35, value=0.1)


def flagstones(rgb):
    h, s, v = pictures.hsv(rgb)
    return s < 0.12 and 0.25 <= v <= 0.8


def soil(rgb):
    return pictures.hue_near(rgb, 30, spread=12, saturation=0.3, value=0.25)


def land(rgb):
    """Grass or soil of the terrain, lit or in shade."""
    return pictures.hue_near(rgb, 60, spread=45, saturation=0.25, value=0.15)


# The hillsides left and right behind the play area, where the land is steep
# enough to be bare, clear of the trees and the head-up display.
HILLSIDES = [(0, 740, 79, 819), (1160, 780, 1279, 859)]
# Above the line where a flat land as deep as this one (to z 50) would end
# (y 920), between the stamina bar and the title: only hills can show land there.
ABOVE_FLAT_EDGE = (575, 930, 695, 959)
PATH = (4.5, 0.0, 6.0)
# The sun (turned -30 degrees about y, then 50 down) casts a shadow 0.84 m
# towards (-0.5, 0.87) for each metre of height: on the path beside each
# crate's far left edge, where the camera sees past the crate, the crate's
# shadow; in front of the crate the path in the sun. (The land is drawn from
# its base map, lit and shadowed as its layers would be.)
CRATE_SHADOWS = [((6.15, 0.0, 6.45), (6.15, 0.0, 5.2)), ((11.25, 0.0, 6.75), (11.25, 0.0, 5.5))]
# The most a shadowed patch may be as bright as the lit one (the shadow's
# strength of 0.75 leaves about 0.55).
SHADOW_RATIO = 0.7
# A pixel is about 1/54 m at the walker; standing, its legs overlap in 0.22 m.
STRIDE_PIXELS = 27


def check_land(path, label):
    problems = pictures.expect_area(path, "%s: the path's flagstones" % label, flagstones, at(PATH, 20), 1000, step=1)
    for box in HILLSIDES:
        if pictures.share(path, soil, box, step=2) < 0.6:
            problems.append("%s: no bare soil on the hillside in %s" % (label, box))
    if pictures.share(path, land, ABOVE_FLAT_EDGE, step=1) < 0.8:
        problems.append("%s: no hills rising behind the play area in %s" % (label, ABOVE_FLAT_EDGE))
    return problems


def brightness(path, point):
    r, g, b = pictures.mean(path, at(point, 5), step=1)
    return 0.3 * r + 0.59 * g + 0.11 * b


def check_crate_shadows(path, label):
    """Each crate's shadow on the path, darker than the path in the sun beside it."""
    problems = []
    for i, (shadowed, lit) in enumerate(CRATE_SHADOWS):
        dark, light = brightness(path, shadowed), brightness(path, lit)
        if dark > SHADOW_RATIO * light:
            problems.append("%s: crate %d's shadow on the path is %.0f, not at most %.1f of the sunlit path's %.0f" %
                            (label, i + 1, dark, SHADOW_RATIO, light))
    return problems


def check_stride(path, label, walker_x, stride):
    """The legs at the walker's place, apart by stride pixels or more when given."""
    box, hits = pictures.bounds(path, legs, at((walker_x, 0.5, 6.0), 50), step=1)
    if hits < 300:
        return ["%s: %d pixels of the walker's legs at x %.1f, not at least 300" % (label, hits, walker_x)]
    if stride and box[2] - box[0] + 1 < stride:
        return ["%s: the walker's legs span %d pixels, not a stride of %d" % (label, box[2] - box[0] + 1, stride)]
    return []


def bar_width(path):
    box, _ = pictures.bounds(path, green_bar, BAR, step=1)
    return 0 if box is None else box[2] - box[0] + 1


def check_one(path, label, walker_x, crates_home):
    """One picture's subjects; on the start's frame 5 no flame has risen yet."""
    problems = []
    flames = [] if crates_home else [("the fire's flames", flame, (FIRE[0], FIRE[1] + 0.9, FIRE[2]), 30, 300)]
    for what, kind, point, half, least in flames + [
        ("the walker's figure at x %.0f" % walker_x, blue, (walker_x, 1.0, 6.0), 45, 600),
        ("the lit grass in front", lambda rgb: pictures.hue_near(rgb, 90, spread=30, saturation=0.3, value=0.25),
         (10.0, 0.0, 0.0), 80, 10000),
        ("the canvas title", title, None, None, 1500),
    ] + [("the crown of the tree at x %.0f" % p[0], leaves, p, 25, 800) for p in CROWNS]:
        box = TITLE if point is None else at(point, half)
        problems += ["%s: %s" % (label, p) for p in pictures.expect_area(path, what, kind, box, least, step=1)]
    for i, crate in enumerate(CRATES):
        home = pictures.count(path, planks, at(crate, 20), step=1)
        if crates_home and home < 400:
            problems.append("%s: crate %d: %d pixels of planks where it stands, not at least 400" % (label, i + 1, home))
        if not crates_home and i == 0 and home > 40:
            problems.append("%s: crate 1 still shows where it stood (%d pixels of planks)" % (label, home))
    if pictures.count(path, shadowed_grass, (0, 0, 1279, 700), step=2) < 100:
        problems.append("%s: no shadows on the grass" % label)
    return problems


def check_picture(path):
    if not path:
        return ["no picture"]
    start = sample_run.extra_picture(path, "start")
    half = sample_run.extra_picture(path, "half-way")
    problems = check_one(start, "start", 2.0, True) + check_one(half, "half-way", 10.3, False) + \
        check_one(path, "the last picture", 17.4, False)
    for picture, label in ((start, "start"), (half, "half-way"), (path, "the last picture")):
        problems += check_land(picture, label)
    problems += check_crate_shadows(start, "start")
    # Half way the shoved crate hides part of the legs.
    problems += check_stride(start, "start", 2.0, STRIDE_PIXELS) + check_stride(half, "half-way", 10.0, None) + \
        check_stride(path, "the last picture", 17.4, STRIDE_PIXELS)
    full, last = bar_width(start), bar_width(path)
    if full < 0.95 * (BAR[2] - BAR[0]) or not 0.25 * full <= last <= 0.42 * full:
        problems.append("the stamina bar is %d pixels wide at the start and %d at the end, not full and a third" % (full, last))
    return problems
