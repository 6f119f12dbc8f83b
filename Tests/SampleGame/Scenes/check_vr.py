"""Checks of "VR" (Scripts/VR/VR.cs): played with "-vrmode split" (case
Split) the split device is made and enabled, has no tracking, turns off on
request and refuses to turn back on in a project without VR support; played
without it (the row's own case and the tour) the null device stays, off,
and its further pictures are named for what they show: "Mono" on frame 10,
"Mono-Off" on frame 30, after VR was turned off, no "Split". The last frame
is drawn in mono either way: one white bar run across the
middle row, centred, the courtyard's wooden wall beside it (warm brown: red
above green above blue, far from white), the sky above and the flagstone
floor below (the bar is the only white surface in view).

The Split case plays in a 640 x 480 window (a private Xvfb; skipped without
one); the Batch case plays the batch player, whose captures render the
cameras themselves at twice the window's size, the device composing both
eyes into each rendered tile. Its frame 10 holds the bar once
in each half, where the eye matrices put it (separation 0.064 at 0.5 in front
of a camera of field of view 60); its frame 30, after VR is turned off, holds
one run in the middle, twice as wide as each eye's."""

import math
import os
import sys

import sample_run

# The reports the scene makes on purpose (sample_run.check_reports): split
# mode asked for without the player setting.
EXPECTED_REPORTS = ("Virtual Reality is not supported in this project.",)
# What the VR devices' cases expect besides: a device that runs in the
# background refuses the cluster module's start-up request to set it; the
# stand-in runtime's start line reaches the log through the headset device's
# log, which names its file; without a headset the device's warning.
RUN_IN_BACKGROUND = ("Cannot set Application.runInBackground. runInBackground is always true while Virtual "
                     "Reality is enabled.")
RUNTIME_STARTED = "Stand-in HMD runtime initialised"
SPLIT_REPORTS = (RUN_IN_BACKGROUND,)
HEADSET_REPORTS = (RUN_IN_BACKGROUND, RUNTIME_STARTED)

CREATED = "[VRDevice] Successfully created device split."
REFUSED = ("Virtual Reality is not supported in this project. "
           "Enable Virtual Reality Supported in Player Settings.")
SPLIT_LINES = [
    "VR: device 2 family split present True enabled True",
    "VR: head 0 0 0",
]
WHITE = (255, 255, 255)


def is_wall(colour):
    r, g, b = colour
    return r > g > b and r - b >= 60 and b < 200


def is_sky(colour):
    r, g, b = colour
    return b > r + 40 and b > g + 20


def is_floor(colour):
    """The grey flagstones or the dark joints between them."""
    return max(colour) - min(colour) <= 30 and max(colour) < 200


LOOKS = {"the wall": is_wall, "the sky": is_sky, "the floor": is_floor}


def check_looks(path, expectations, size):
    """Problems of a picture: its size, and each (name, (x, y) counted from the bottom, look) expected."""
    try:
        found_size, values = sample_run.pixels(path, [point for _, point, _ in expectations])
    except (ValueError, IndexError, OSError) as error:
        return ["%s is not a readable PNG: %s" % (path, error)]
    if found_size != size:
        return ["picture size %dx%d, not %dx%d" % (found_size + size)]
    return ["%s at %s is %s, not %s" % (name, point, value, look)
            for (name, point, look), value in zip(expectations, values) if not LOOKS[look](value)]


def scene_part(lines):
    """The log from the scene's start to its end (the tour plays others)."""
    start = [i for i, line in enumerate(lines) if line.startswith("Playing scene ") and line.endswith('"VR"')]
    return lines[start[0]:] if start else lines


def check_log(lines):
    part = scene_part(lines)
    vr = [line for line in part if line.startswith("VR: ")]
    problems = []
    if CREATED in lines:
        problems += sample_run.expect_lines(part, SPLIT_LINES)
        if len([line for line in lines if line == REFUSED]) != 1:
            problems.append("not one refusal warning when the scene turns VR back on")
    else:
        if not vr or not vr[0].startswith("VR: device 0 ") or not vr[0].endswith(" present False enabled False"):
            problems.append("the null device does not answer on the first frame: %s" % vr[:1])
        if sample_run.extra_capture_of(lines, "VR", "Split") is not None:
            problems.append("a picture named Split without the split device")
        for suffix in ("Mono", "Mono-Off"):
            path = sample_run.extra_capture_of(lines, "VR", suffix)
            problems += ["%s: %s" % (suffix, p) for p in
                         (check_picture(path) if path else ["no picture %s" % suffix])]
    if [line for line in vr if line.startswith("VR: enabled ")] != ["VR: enabled False", "VR: enabled False"]:
        problems.append("VR was not off after turning it off, or came back on: %s" % vr)
    return problems


# Row 240 of the 640 x 480 window: the centres of the bar's runs, each eye's
# and the mono one, within CENTRE_TOLERANCE pixels.
WINDOW_SIZE = (640, 480)
SPLIT_ROW = 240
SPLIT_CENTRES = (173.0, 467.0)
MONO_CENTRE = 320.0
CENTRE_TOLERANCE = 3.0


def white_runs(path, row):
    """The width of the picture and the [first, last] columns of each white
    run in a row (counted from the bottom)."""
    width, height, channels, rows = sample_run.read_picture(path)
    pixels = rows[height - 1 - row]
    runs = []
    for x in range(width):
        white = all(abs(c - 255) <= 24 for c in pixels[x * channels:x * channels + 3])
        if white and runs and runs[-1][1] == x - 1:
            runs[-1][1] = x
        elif white:
            runs.append([x, x])
    return width, runs


def check_picture(path, size=(1280, 960)):
    if not path or not os.path.isfile(path):
        return ["no picture at %s" % path]
    width, height = size
    row = height // 2
    found_width, runs = white_runs(path, row)
    if found_width != width:
        return ["the picture is %d wide, not %d" % (found_width, width)]
    if len(runs) != 1:
        return ["the middle row holds %d white runs, not one: %s" % (len(runs), runs)]
    centre = (runs[0][0] + runs[0][1]) / 2.0
    if abs(centre - (width - 1) / 2.0) > 3:
        return ["the bar's run is centred at x %.1f, not in the middle" % centre]
    return check_looks(path, [("left of the bar", (width * 5 // 64, row), "the wall"),
                              ("right of the bar", (width * 59 // 64, row), "the wall"),
                              ("above the bar", (width // 2, height * 15 // 16), "the sky"),
                              ("below the bar", (width // 2, height // 32), "the floor")], size)


def bar_rows(path, first, last):
    """The rows (from the bottom) holding white between columns first and last."""
    width, height, channels, rows = sample_run.read_picture(path)
    found = []
    for row in range(height):
        pixels = rows[height - 1 - row]
        if any(all(abs(c - 255) <= 24 for c in pixels[x * channels:x * channels + 3]) for x in range(first, last)):
            found.append(row)
    return found


def check_split_picture(path, factor=1):
    """Frame 10: the bar in each half where its eye sees it; (problems, the
    runs' widths). A picture captured factor times the window's size (the
    batch player's super-sized capture) is checked at the same places scaled."""
    if not path or not os.path.isfile(path):
        return ["no picture of both eyes at %s" % path], []
    row = SPLIT_ROW * factor
    width, runs = white_runs(path, row)
    if width != WINDOW_SIZE[0] * factor:
        return ["the picture of both eyes is %d wide, not %d" % (width, WINDOW_SIZE[0] * factor)], []
    if len(runs) != 2:
        return ["row %d of both eyes holds %d white runs, not one in each half: %s" % (row, len(runs), runs)], []
    problems = []
    half = width // 2
    for eye, (run, expected) in enumerate(zip(runs, SPLIT_CENTRES)):
        centre = (run[0] + run[1] + 1) / 2.0 / factor - 0.5
        if abs(centre - expected) > CENTRE_TOLERANCE:
            problems.append("eye %d's bar is centred at x %.1f, not %.0f" % (eye, centre, expected))
        if (run[1] < half) != (eye == 0) or (run[0] >= half) != (eye == 1):
            problems.append("eye %d's bar %s is not in its own half" % (eye, run))
    left, right = bar_rows(path, 0, half), bar_rows(path, half, width)
    if not left or left != right:
        problems.append("the halves show the bar on different rows: %s against %s" %
                        (left[:1] + left[-1:], right[:1] + right[-1:]))
    elsewhere = [("left of eye 0's bar", (40, SPLIT_ROW), "the wall"),
                 ("between the bars", (320, SPLIT_ROW), "the wall"),
                 ("right of eye 1's bar", (600, SPLIT_ROW), "the wall"), ("above the bars", (173, 440), "the sky"),
                 ("below the bars", (467, 40), "the floor")]
    problems += check_looks(path, [(label, (x * factor, y * factor), look) for label, (x, y), look in elsewhere],
                            (WINDOW_SIZE[0] * factor, WINDOW_SIZE[1] * factor))
    return problems, [run[1] - run[0] + 1 for run in runs]


def check_mono_picture(path, eye_widths, factor=1):
    """Frame 30, VR off: one run in the middle, twice as wide as each eye's."""
    problems = check_picture(path, (WINDOW_SIZE[0] * factor, WINDOW_SIZE[1] * factor))
    if problems or not eye_widths:
        return problems
    run = white_runs(path, SPLIT_ROW * factor)[1][0]
    centre = (run[0] + run[1] + 1) / 2.0 / factor - 0.5
    if abs(centre - MONO_CENTRE) > CENTRE_TOLERANCE:
        problems.append("the mono bar is centred at x %.1f, not %.0f" % (centre, MONO_CENTRE))
    mono = run[1] - run[0] + 1
    if any(abs(mono - 2 * eye) > 2 * factor for eye in eye_widths):
        problems.append("the mono bar is %d wide, not twice each eye's %s" % (mono, eye_widths))
    return problems


def split_device(samples, play_once):
    """The player made to load the split device on its command line."""
    if not os.path.exists("/usr/bin/Xvfb"):
        print("no Xvfb: skipped")
        sys.exit(77)
    with sample_run.PrivateDisplay() as display:
        if display is None:
            print("Xvfb did not start: skipped")
            sys.exit(77)
        result = sample_run.run(samples, "VR", env={"DISPLAY": display, "ORVEL_SAMPLE_CAPTURE_FACTOR": "1"},
                                options=("-screen-fullscreen", "0", "-screen-width", str(WINDOW_SIZE[0]),
                                         "-screen-height", str(WINDOW_SIZE[1]), "-vrmode", "split"))
    problems = [] if result["status"] == 0 else ["exit status %s" % result["status"]]
    lines = result["lines"]
    if CREATED not in lines:
        problems.append("no line saying the split device was made")
    problems += check_log(lines)
    split, eye_widths = check_split_picture(sample_run.extra_capture_of(lines, "VR", "Split"))
    problems += split
    problems += check_mono_picture(sample_run.extra_capture_of(lines, "VR", "Mono"), eye_widths)
    problems += check_picture(sample_run.capture_of(lines, "VR"), WINDOW_SIZE)
    problems += sample_run.unexpected_reports(lines, "VR", EXPECTED_REPORTS + SPLIT_REPORTS)
    if problems:
        print(sample_run.log_tail(lines))
    return problems


def split_device_batch(samples, play_once):
    """The batch player with the split device: it draws no frame of its own,
    so each capture renders the cameras itself (twice the window's size) and
    the device composes both eyes into every tile it reads."""
    result = sample_run.run(samples, "VR", options=("-batchmode", "-vrmode", "split"))
    problems = [] if result["status"] == 0 else ["exit status %s" % result["status"]]
    lines = result["lines"]
    if CREATED not in lines:
        problems.append("no line saying the split device was made")
    problems += check_log(lines)
    split, eye_widths = check_split_picture(sample_run.extra_capture_of(lines, "VR", "Split"), 2)
    problems += split
    problems += check_mono_picture(sample_run.extra_capture_of(lines, "VR", "Mono"), eye_widths, 2)
    problems += check_picture(sample_run.capture_of(lines, "VR"))
    problems += sample_run.unexpected_reports(lines, "VR", EXPECTED_REPORTS + SPLIT_REPORTS)
    if problems:
        print(sample_run.log_tail(lines))
    return problems


HEADSET_CREATED = "[VRDevice] Successfully created device oculus."
HEADSET_LINE = "VR: device 3 family oculus present True model Stand-in HMD"
NO_HEADSET_LINE = "VR: device 3 family oculus present False model "
NO_HEADSET_WARNING = "Oculus HMD not present. VRSettings.enabled set to false."
EYE_OFFSET = 0.032
HEADSET_FOV = 60.0
HEADSET_ASPECT = 4.0 / 3.0
BAR = (0.0, 0.0, 0.5)


def headset_poses(lines):
    """{frame: (x, y, z, qx, qy, qz, qw)} of the "VR: head" lines and
    {frame: (x, y, z)} of the "VR: camera" lines."""
    heads, cameras = {}, {}
    for line in lines:
        words = line.split()
        if line.startswith("VR: head ") and len(words) == 10:
            heads[int(words[2])] = tuple(float(w) for w in words[3:])
        elif line.startswith("VR: camera ") and len(words) == 6:
            cameras[int(words[2])] = tuple(float(w) for w in words[3:])
    return heads, cameras


def yaw_degrees(pose):
    return math.degrees(2.0 * math.atan2(pose[4], pose[6]))


def left_eye_bar_column(pose, width):
    """The column where the left eye (EYE_OFFSET left of the head along its
    own x axis) sees the bar, the head turned by its yaw alone."""
    theta = math.radians(yaw_degrees(pose))
    c, s = math.cos(theta), math.sin(theta)
    eye = (pose[0] - EYE_OFFSET * c, pose[1], pose[2] + EYE_OFFSET * s)
    d = [BAR[i] - eye[i] for i in range(3)]
    # Into the eye's frame: the inverse of the turn about y.
    x = d[0] * c - d[2] * s
    z = d[0] * s + d[2] * c
    ndc = (x / z) / (math.tan(math.radians(HEADSET_FOV / 2.0)) * HEADSET_ASPECT)
    return (ndc + 1.0) / 2.0 * width - 0.5


def check_headset_log(lines):
    problems = sample_run.expect_lines(lines, [HEADSET_CREATED, HEADSET_LINE])
    heads, cameras = headset_poses(scene_part(lines))
    if sorted(heads) != [10, 20, 30]:
        return problems + ["head lines for frames %s, not 10, 20 and 30" % sorted(heads)]
    for earlier, later in ((10, 20), (20, 30)):
        dx = heads[later][0] - heads[earlier][0]
        dyaw = yaw_degrees(heads[later]) - yaw_degrees(heads[earlier])
        if abs(dx - 0.01) > 1e-4 or abs(dyaw + 1.0) > 0.01:
            problems.append("frames %d to %d moved the head %.5f in x and %.4f degrees in yaw, not 0.01 and -1" %
                            (earlier, later, dx, dyaw))
    for frame, head in heads.items():
        camera = cameras.get(frame)
        if camera is None or any(abs(camera[i] - head[i]) > 1e-5 for i in range(3)):
            problems.append("the camera at frame %d is at %s, not the head's %s" % (frame, camera, head[:3]))
    return problems


def headset(samples, play_once):
    """The player with the headset device on the stand-in runtime's fake
    headset, following the track the generator wrote beside the data."""
    track = os.path.join(samples, "Sample.app", "Contents", "Resources", "Data", "vr-track.txt")
    result = sample_run.run(samples, "VR", options=("-batchmode", "-vrmode", "oculus", "-vrfakehmd", track))
    problems = [] if result["status"] == 0 else ["exit status %s" % result["status"]]
    lines = result["lines"]
    problems += check_headset_log(lines)
    heads = headset_poses(scene_part(lines))[0]
    path = sample_run.extra_capture_of(lines, "VR", "Headset")
    if not path or not os.path.isfile(path):
        problems.append("no picture of the headset's view at %s" % path)
    elif 30 in heads:
        factor = 2
        width, runs = white_runs(path, SPLIT_ROW * factor)
        expected = left_eye_bar_column(heads[30], WINDOW_SIZE[0])
        if len(runs) != 1:
            problems.append("row %d of the headset's view holds %d white runs, not one: %s" %
                            (SPLIT_ROW, len(runs), runs))
        else:
            centre = (runs[0][0] + runs[0][1] + 1) / 2.0 / factor - 0.5
            if abs(centre - expected) > CENTRE_TOLERANCE:
                problems.append("the left eye sees the bar at x %.1f, not %.1f as the frame-30 pose puts it" %
                                (centre, expected))
    problems += sample_run.unexpected_reports(lines, "VR", EXPECTED_REPORTS + HEADSET_REPORTS)
    if problems:
        print(sample_run.log_tail(lines))
    return problems


def no_headset(samples, play_once):
    """The headset device without a headset: it turns itself off and the
    camera renders in mono."""
    result = sample_run.run(samples, "VR", options=("-batchmode", "-vrmode", "oculus"))
    problems = [] if result["status"] == 0 else ["exit status %s" % result["status"]]
    lines = result["lines"]
    problems += sample_run.expect_lines(lines, [HEADSET_CREATED, NO_HEADSET_LINE])
    if not any(line.startswith(NO_HEADSET_WARNING) for line in lines):
        problems.append("no warning that the headset is not present")
    problems += check_picture(sample_run.extra_capture_of(lines, "VR", "Headset"))
    problems += sample_run.unexpected_reports(lines, "VR", EXPECTED_REPORTS + HEADSET_REPORTS + (NO_HEADSET_WARNING,))
    if problems:
        print(sample_run.log_tail(lines))
    return problems


CASES = {"Split": split_device, "Batch": split_device_batch, "Headset": headset, "NoHeadset": no_headset}
