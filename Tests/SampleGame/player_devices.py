#!/usr/bin/env python3
"""Plays "Main" in batch mode on each graphics device the player can be forced
to, with one capture at the same frame, and compares the pictures: the GL core
device, the legacy device, and the legacy device behind the render thread.

Each log names the forced device; the legacy runs show the legacy driver block
("OpenGL:", its version line and "VRAM:     64 MB"). At least 99 % of each
legacy capture's pixels lie within 6 levels per channel of the GL core
capture, none more than 48 levels off (one software rasteriser: edges fall
alike, the tolerance covers the two forms of the shaders), and the two legacy
captures agree within 1 level; the GL core device driven without the device
client ("-force-gfx-direct") gives the GL core capture within 1 level. Then
further scenes whose shaders each carry a legacy twin (canvases and the immediate-mode GUI, sprites, terrain with its
details and trees, reflection probes, wind billboards) play on the legacy
device. No log shows a shader pass without a program the device runs ("has no
vertex shader") or a legacy program that does not compile. The scenes of
THREADED_SCENES play behind the render thread on both devices and pass their
own checks. Then the scenes of COMPARED_SCENES play on the GL core and the
legacy device: the legacy run passes the scene's own checks and its picture
lies within the limits above of the GL core one. Last, "Main" plays
on the Metal device over the stand-in ("-force-metal") with the same
capture: its log shows the device's creation lines, no shader of the scene
unsupported and no Metal error line, the capture shows the sky's horizon
tone at its top corners and the textured lit surfaces at the ground and the
spinner's front face (the stand-in's lit shader is the texture times the tint
and the sun, without ambient or shadow: there its pixels follow the texture
pattern of the GL core capture's, at the GL core colour's sun share), and the
spinner and its band cover the pixels the GL core capture shows them on, and
the stand-in closes with at least one committed command buffer and no
validation error.

  player_devices.py <folder of the built bundles> (player-devices.sh runs it)
  player_devices.py <folder of the built bundles> --tour  (every other scene of
      the tour the same way as COMPARED_SCENES; CTest SampleGame.Devices.Tour)
"""
import concurrent.futures
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures  # noqa: E402
import png_pixels  # noqa: E402
import sample_run  # noqa: E402

FRAMES = 10
RUNS = [
    ("glcore", ["-force-glcore"], "OpenGL Core", False),
    ("opengl", ["-force-opengl"], "OpenGL", True),
    ("opengl-mt", ["-force-opengl", "-force-gfx-mt"], "OpenGL", True),
    ("glcore-direct", ["-force-glcore", "-force-gfx-direct"], "OpenGL Core", False),
]


LEGACY_SCENES = ["Canvas", "Sprites", "Terrain", "Probes", "Wind"]
# Scenes whose geometry jobs the render thread runs into its own buffers (the
# canvases' vertices and indices) or dynamic-buffer chunks (the sprite
# batches): played behind it on each device, each run passes the scene's own
# checks.
THREADED_SCENES = ["Canvas", "Sprites"]
THREADED_RUNS = [
    ("glcore-mt", ["-force-glcore", "-force-gfx-mt"], "OpenGL Core", False),
    ("opengl-mt", ["-force-opengl", "-force-gfx-mt"], "OpenGL", True),
]
REFUSED = ["has no vertex shader", "GLSL shader load error"]


def play(player, scratch, name, arguments, scene=None):
    home = os.path.join(scratch, name)
    captures = os.path.join(home, "captures")
    os.makedirs(captures)
    log = os.path.join(home, "player.log")
    environment = dict(os.environ, HOME=home, TMPDIR=home, ORVEL_SAMPLE_CAPTURES=captures,
                       ORVEL_SAMPLE_FRAMES=str(FRAMES))
    for key in ("ORVEL_SAMPLE_SCENE", "ORVEL_SAMPLE_SPINNERS", "ORVEL_SAMPLE_CAPTURE_FACTOR"):
        environment.pop(key, None)
    if scene is not None:
        environment["ORVEL_SAMPLE_SCENE"] = scene
    status, _ = sample_run.play_bounded([player, "-batchmode", "-logFile", log] + arguments, sample_run.TIMEOUT,
                                        env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    text = open(log, encoding="utf-8", errors="replace").read() if os.path.exists(log) else ""
    return status, text, os.path.join(captures, "orvel-sample-frame-%d.png" % FRAMES)


def check_log(name, text, device, legacy):
    problems = []
    lines = text.splitlines()
    if ("Forcing GfxDevice: " + device) not in lines:
        problems.append("%s: no line \"Forcing GfxDevice: %s\"" % (name, device))
    if legacy:
        if "OpenGL:" not in lines:
            problems.append("%s: no \"OpenGL:\" block" % name)
        if not any(line.startswith("    Version:  OpenGL ") for line in lines):
            problems.append("%s: no legacy version line" % name)
        if "    VRAM:     64 MB" not in lines:
            problems.append("%s: no VRAM line" % name)
        for refused in REFUSED:
            for line in lines:
                if refused in line:
                    problems.append("%s: %s" % (name, line.strip()))
    return problems


def check_threaded_scene(player, scratch, scene):
    """Problems of one scene played behind the render thread on each device."""
    module = sample_run.checker(scene)
    problems = []
    for name, arguments, device, legacy in THREADED_RUNS:
        label = "%s-%s" % (name, scene)
        status, text, _ = play(player, scratch, label, arguments, scene)
        if status != 0:
            problems.append("%s: exit status %s" % (label, status))
        problems += check_log(label, text, device, legacy)
        lines = text.splitlines()
        picture = sample_run.capture_of(lines, scene)
        if picture is None or not os.path.exists(picture):
            problems.append("%s: no capture of the scene" % label)
            continue
        problems += ["%s: %s" % (label, p) for p in module.check_log(lines) + sample_run.check_reports(module, lines, scene) +
                     module.check_picture(picture)]
    return problems


def differences(first, second):
    """Per pixel, the largest channel difference of two pictures of one size; None when the sizes differ."""
    w1, h1, c1, rows1 = first
    w2, h2, c2, rows2 = second
    if (w1, h1) != (w2, h2):
        return None
    result = []
    for row1, row2 in zip(rows1, rows2):
        if c1 == c2:
            result.extend(pictures.row_differences(row1, row2, c1))
            continue
        for x in range(w1):
            a = row1[x * c1:x * c1 + 3]
            b = row2[x * c2:x * c2 + 3]
            result.append(max(abs(p - q) for p, q in zip(a, b)))
    return result


def compare_to_core(name, core, picture, worst=48, beyond=0):
    """Problems of a legacy capture against the GL core one: the share within
    6 levels, and no pixel more than worst levels off (at most beyond of them)."""
    spread = differences(core, picture)
    if spread is None:
        return ["%s: capture size %dx%d, not the GL core capture's" % (name, picture[0], picture[1])]
    problems = []
    close = sum(map((6).__ge__, spread))
    if close < 0.99 * len(spread):
        problems.append("%s: only %.2f %% of the pixels within 6 levels of the GL core capture"
                        % (name, 100.0 * close / len(spread)))
    far = sum(map(worst.__lt__, spread))
    if far > beyond:
        largest = max(range(len(spread)), key=spread.__getitem__)
        problems.append("%s: %d pixels more than %d levels off the GL core capture (largest %d, at x %d, "
                        "row %d from the top)" % (name, far, worst, spread[largest], largest % core[0],
                                                  largest // core[0]))
    return problems


METAL_LINES = ["Forcing GfxDevice: Metal", "Init: screen size 640x480", "Initializing Metal device caps"]
# Shaders of the player's own resources that have no Metal programs; the scene's all have.
# The error shader is loaded when the graphics start, whether a scene needs it or not.
METAL_UNSUPPORTED_ALLOWED = ["'Sprites/Default'", "'Hidden/InternalErrorShader'"]


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "Scenes"))
import check_main  # noqa: E402

# The spinner's turn at the captured frame (45 degrees a second, 50 frames a second).
METAL_SPINNER_DEGREES = 45.0 * FRAMES / 50.0


def metal_expected(picture_size):
    """The sky's pixels of "Main" as the Metal stand-in draws it, (name, (x, y
    from the bottom), colour): its horizon tone throughout."""
    width, height = picture_size
    sky = tuple(check_main.level(c) for c in check_main.HORIZON)
    return [("the sky's top left corner", (0, height - 1), sky), ("the sky's top right corner", (width - 1, height - 1), sky)]


# The lit shader's ambient tones (SampleLook's lit surface): the ground's from
# below, the sky's from above, mixed by the normal's height.
AMBIENT_BELOW, AMBIENT_ABOVE = (0.16, 0.14, 0.12), (0.34, 0.38, 0.46)


def sun_share(normal):
    """Per channel, the part of a lit, unshadowed pixel's colour that the sun
    gives, sun x angle / (sun x angle + ambient): the GL core capture's colour
    times it is the stand-in's, whatever the texture."""
    d = max(0.0, sum(n * l for n, l in zip(normal, check_main.TOWARDS_SUN)))
    t = normal[1] * 0.5 + 0.5
    ambient = [b + (a - b) * t for b, a in zip(AMBIENT_BELOW, AMBIENT_ABOVE)]
    return tuple(s * d / (s * d + a) for s, a in zip(check_main.SUN, ambient))


def metal_lit_probes(picture_size):
    """Lit surfaces of "Main" away from any shadow, (name, (x, y from the
    bottom), world normal): the ground near the bottom corners and middle, and
    the spinner's front face."""
    width, _ = picture_size
    up = (0.0, 1.0, 0.0)
    return [("the ground's bottom left corner", (8, 8), up), ("the ground's bottom right corner", (width - 9, 8), up),
            ("the ground at the bottom middle", (width // 2, 40), up),
            ("the spinner's front face", (640, 500), check_main.spinner_front_normal(METAL_SPINNER_DEGREES))]


def patch(picture, centre, half=8):
    """The (r, g, b) of the pixels within half of centre (x, y from the bottom)."""
    width, height, channels, rows = picture
    x0, y0 = centre
    found = []
    for y in range(max(0, y0 - half), min(height, y0 + half + 1)):
        row = rows[height - 1 - y]
        for x in range(max(0, x0 - half), min(width, x0 + half + 1)):
            found.append(tuple(row[x * channels:x * channels + 3]))
    return found


def correlation(first, second):
    """The correlation of two equally long lists of numbers (0 when one is flat)."""
    mean_a, mean_b = sum(first) / len(first), sum(second) / len(second)
    cov = sum((a - mean_a) * (b - mean_b) for a, b in zip(first, second))
    var_a = sum((a - mean_a) ** 2 for a in first)
    var_b = sum((b - mean_b) ** 2 for b in second)
    return cov / (var_a * var_b) ** 0.5 if var_a > 0 and var_b > 0 else 0.0


def textured_problems(core, picture):
    """Problems of the stand-in's textured lit surfaces at the probes: over 17 x
    17 pixels its luminance follows the GL core capture's texture pattern
    (correlation at least 0.75; an untextured surface is flat), and its mean
    colour is the GL core mean times the sun's share, within 10 % and 3 levels
    (the GL core picture's soft shadow term is a little under 1 in the open)."""
    problems = []
    for name, point, normal in metal_lit_probes((picture[0], picture[1])):
        ours, theirs = patch(picture, point), patch(core, point)
        luminance = lambda rgb: 0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2]
        r = correlation([luminance(p) for p in ours], [luminance(p) for p in theirs])
        if r < 0.75:
            problems.append("metal: %s at %s does not follow the GL core capture's texture (correlation %.2f)"
                            % (name, point, r))
        share = sun_share(normal)
        mean = [sum(p[i] for p in ours) / len(ours) for i in range(3)]
        expected = [share[i] * sum(p[i] for p in theirs) / len(theirs) for i in range(3)]
        if any(abs(m - e) > max(3.0, 0.1 * e) for m, e in zip(mean, expected)):
            problems.append("metal: %s at %s has the mean colour %s, not the textured lit %s"
                            % (name, point, tuple(round(m) for m in mean), tuple(round(e) for e in expected)))
    return problems


def shapes(picture):
    """The pixels of the red spinner (red well above green and blue) and of
    its yellow band (red and green bright, blue well below, of a yellow hue:
    the lit grass's brightest texels are bright in red and green too, but
    green) in the spinner's area (x 450 to 830, y 380 to 620 from the bottom)."""
    _, height, _, _ = picture
    red, band = set(), set()
    found = pictures.kinds_by_row(picture, lambda rgb: "red" if rgb[0] > rgb[1] + 40 and rgb[0] > rgb[2] + 40 else
                                  "yellow" if rgb[0] > 100 and rgb[1] > 100 and rgb[2] < 0.5 * min(rgb[0], rgb[1]) and
                                  pictures.hue_near(rgb, 60, spread=15) else None)
    red.update(found.get("red", []))
    band.update((x, y) for x, y in found.get("yellow", []) if 450 <= x <= 830 and 380 <= height - 1 - y <= 620)
    return red, band


def compare_metal_to_core(core, picture):
    """Problems of the Metal capture: the horizon tone at the sky's probes,
    within 2 levels, the textured lit surfaces at the ground's and the
    spinner's probes (textured_problems), and the spinner and its band where
    the GL core capture shows them, at most 100 pixels apart (a picture
    shifted by one pixel is some 400 apart; the two rasterisers place edges
    alike)."""
    if (picture[0], picture[1]) != (core[0], core[1]):
        return ["metal: capture size %dx%d, not the GL core capture's" % (picture[0], picture[1])]
    problems = []
    width, height, channels, rows = picture
    for name, (x, y), colour in metal_expected((width, height)):
        row = rows[height - 1 - y]
        found = tuple(row[x * channels:x * channels + 3])
        if any(abs(a - b) > 2 for a, b in zip(found, colour)):
            problems.append("metal: %s at %s is %s, not %s" % (name, (x, y), found, colour))
    problems += textured_problems(core, picture)
    (metal_red, metal_band), (core_red, core_band) = shapes(picture), shapes(core)
    for what, metal, core_shape in (("the spinner", metal_red, core_red), ("its band", metal_band, core_band)):
        if len(core_shape) < 400 or len(metal ^ core_shape) > 100:
            problems.append("metal: %s covers %d pixels, %d of them not where the GL core capture's %d show it"
                            % (what, len(metal), len(metal ^ core_shape), len(core_shape)))
    return problems


def metal_problems(player, scratch):
    """"Main" on the Metal device over the stand-in: the device's lines in the
    log, the capture of the same frame as the other runs, and the stand-in's
    closing line on the standard output (printed at exit with
    ORVEL_METAL_STANDIN_TRACE=1). Returns the problems and the capture's path."""
    home = os.path.join(scratch, "metal")
    captures = os.path.join(home, "captures")
    os.makedirs(captures)
    log = os.path.join(home, "player.log")
    environment = dict(os.environ, HOME=home, TMPDIR=home, ORVEL_SAMPLE_FRAMES=str(FRAMES),
                       ORVEL_SAMPLE_CAPTURES=captures, ORVEL_METAL_STANDIN_TRACE="1")
    for key in ("ORVEL_SAMPLE_SCENE", "ORVEL_SAMPLE_SPINNERS", "ORVEL_SAMPLE_CAPTURE_FACTOR"):
        environment.pop(key, None)
    status, output = sample_run.play_bounded([player, "-batchmode", "-logFile", log, "-force-metal"],
                                             sample_run.TIMEOUT, env=environment, stdout=subprocess.PIPE,
                                             stderr=subprocess.DEVNULL)
    text = open(log, encoding="utf-8", errors="replace").read() if os.path.exists(log) else ""
    lines = text.splitlines()
    problems = []
    if status != 0:
        stopped = [line for line in lines if line.startswith("Sample failed: ")]
        problems.append("metal: exit status %s%s" % (status, "".join(" (%s)" % line for line in stopped)))
    for line in lines:
        if "Shader Unsupported: " in line and not any(name in line for name in METAL_UNSUPPORTED_ALLOWED):
            problems.append("metal: " + line.strip())
        if line.startswith("Metal: "):
            problems.append("metal: " + line.strip())
    for expected in METAL_LINES:
        if expected not in lines:
            problems.append("metal: no line \"%s\"" % expected)
    output = (output or b"").decode("utf-8", "replace").splitlines()
    trace = [line for line in output + lines if line.startswith("Metal stand-in: ") and "command buffers committed" in line]
    if not trace:
        problems.append("metal: no stand-in trace line")
    else:
        words = trace[-1].split()
        committed = int(words[2]) if len(words) > 2 and words[2].isdigit() else 0
        if committed < 1:
            problems.append("metal: no command buffer committed (%s)" % trace[-1])
        if not trace[-1].endswith(" 0 validation errors"):
            problems.append("metal: " + trace[-1])
    return problems, os.path.join(captures, "orvel-sample-frame-%d.png" % FRAMES)


# Scenes whose lit keyword variants, deferred and pre-pass lighting and copy
# blits run on the legacy device through their twins: each plays on the GL core
# and the legacy device, the legacy run passes the scene's own checks, and its
# picture lies within the limits above of the GL core one.
COMPARED_SCENES = ["Shadows", "Deferred"]


def check_compared_scene(samples, scene, beyond=0):
    """Problems of one scene played on the GL core and the legacy device; the
    legacy picture lies within the limits above of the GL core one, at most
    beyond of its pixels more than 48 levels off."""
    module = sample_run.checker(scene)
    runs = {}
    problems = []
    for name, options, device, legacy in (("glcore", "-force-glcore", "OpenGL Core", False),
                                          ("opengl", "-force-opengl", "OpenGL", True)):
        label = "%s-%s" % (name, scene)
        result = sample_run.run(samples, scene, options=("-batchmode", options), env=sample_run.environment_of([module]))
        lines = result["lines"]
        if result["status"] != 0:
            problems.append("%s: exit status %s" % (label, result["status"]))
        problems += check_log(label, "\n".join(lines), device, legacy)
        picture = sample_run.capture_of(lines, scene)
        if picture is None or not os.path.exists(picture):
            problems.append("%s: no capture of the scene" % label)
            continue
        runs[name] = picture
        if legacy:
            problems += ["%s: %s" % (label, p) for p in module.check_log(lines) +
                         sample_run.check_reports(module, lines, scene) + module.check_picture(picture)]
    if len(runs) == 2:
        problems += compare_to_core("opengl-" + scene, png_pixels.read_png(runs["glcore"]),
                                    png_pixels.read_png(runs["opengl"]), beyond=beyond)
    return problems


# The tour's scenes where a few of the legacy picture's pixels may lie more
# than 48 levels off the GL core one, by scene: how many (a picture shifted by
# a pixel, or missing an object, has far more).
TOUR_OUTLIERS = {
    # The two far trees' imposter billboards, alpha-tested, part along their
    # silhouettes in about a dozen pixels. Their atlas is made inside the
    # super-sized capture, while anisotropic filtering is forced to 16, and
    # is drawn at that level on the legacy device, whose render textures have no
    # sampled depth buffer; the GL core device's atlas has one, which turns its
    # anisotropy off. llvmpipe's anisotropic filter softens the atlas's edges
    # where its plain filter does not: with the same level on both devices the
    # two pictures are the same.
    "Terrain": 16,
}


def check_tour(samples):
    """Every scene of the tour on both devices, three at a time: the legacy
    runs pass the scenes' own checks and refuse passes without a program, their
    pictures lie within the limits of the GL core ones (TOUR_OUTLIERS aside)."""
    scenes = [scene for scene in sample_run.table_scenes() if scene not in COMPARED_SCENES]
    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        results = pool.map(lambda scene: check_compared_scene(samples, scene, TOUR_OUTLIERS.get(scene, 0)), scenes)
        return [problem for problems in results for problem in problems]


def main():
    samples = sys.argv[1]
    if sys.argv[2:] == ["--tour"]:
        problems = check_tour(samples)
        for problem in problems:
            print("FAIL: " + problem)
        return 1 if problems else 0
    player = os.path.join(samples, "Sample.app", "Contents", "MacOS", "OrvelPlayer")
    problems, pictures = [], {}
    with tempfile.TemporaryDirectory() as scratch:
        for name, arguments, device, legacy in RUNS:
            status, text, capture = play(player, scratch, name, arguments)
            if status != 0:
                problems.append("%s: exit status %s" % (name, status))
            problems += check_log(name, text, device, legacy)
            if not os.path.exists(capture):
                problems.append("%s: no capture of frame %d" % (name, FRAMES))
                continue
            pictures[name] = png_pixels.read_png(capture)
        for scene in LEGACY_SCENES:
            name = "opengl-" + scene
            status, text, _ = play(player, scratch, name, ["-force-opengl"], scene)
            if status != 0:
                problems.append("%s: exit status %s" % (name, status))
            problems += check_log(name, text, "OpenGL", True)
        for scene in THREADED_SCENES:
            problems += check_threaded_scene(player, scratch, scene)
        metal, metal_capture = metal_problems(player, scratch)
        problems += metal
        if not os.path.exists(metal_capture):
            problems.append("metal: no capture of frame %d" % FRAMES)
        else:
            pictures["metal"] = png_pixels.read_png(metal_capture)
    for scene in COMPARED_SCENES:
        problems += check_compared_scene(samples, scene)
    if "glcore" in pictures:
        for name in ("opengl", "opengl-mt"):
            if name in pictures:
                problems += compare_to_core(name, pictures["glcore"], pictures[name])
    if "glcore" in pictures and "metal" in pictures:
        problems += compare_metal_to_core(pictures["glcore"], pictures["metal"])
    if "opengl" in pictures and "opengl-mt" in pictures:
        spread = differences(pictures["opengl"], pictures["opengl-mt"])
        if spread is None or max(spread) > 1:
            problems.append("the legacy captures with and without the render thread differ")
    if "glcore" in pictures and "glcore-direct" in pictures:
        spread = differences(pictures["glcore"], pictures["glcore-direct"])
        if spread is None or max(spread) > 1:
            problems.append("the GL core captures with and without the device client differ")
    for problem in problems:
        print("FAIL: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
