"""Checks of "Cluster" (Scripts/Cluster/Cluster.cs). Played alone (the row's
own case and the tour) the player has the cluster module without a node: the
master's view of itself, node -1, its own time, the wheel it sets, no stick.
The script logs one line of its frames when it ends: their range, the node,
whether the wheel followed the frame, the stick's values and the digest of
what the frames shared. Its picture shows the dial the script turns: the
arm at as many degrees as the wheel's value on the last frame (half the
frame before's number), the stick's bar at its base height for no stick,
both glowing on the dark display of a console of lit paint that stands on a
flagstone floor under a gradient sky.

Case Pair plays a cluster: the fake device server (device "Joystick", analog
channel 0 = 0.25 every 10 ms), a master "-server 1 127.0.0.1:P" and a slave
"-client 0 127.0.0.1:P 127.0.0.1:Q 500", ports chosen by the system. The
master quits after its frames; the slave then gets no frame state, becomes
disconnected after 500 ms and quits. Both play the same frames with the same
times, random values, wheel and stick values (the same digest); only the
master reads the device."""

import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

import math

import pictures
import sample_run

SUMMARY = re.compile(r"^Cluster: frames (\d+) to (\d+) \((\d+)\), node (-?\d+|changing), wheel follows the frame "
                     r"(True|False), stick (.*), shared ([0-9a-f]{8})$")
STICK = re.compile(r"^(-?[0-9.]+) from (\d+)$")
DISCONNECTED = re.compile(r"^Cluster: slave disconnected after frame (\d+)$")
ARG_LIST = "Cluster Renderer Log : ARG list"
IN_BACKGROUND = "Cluster: run in background True"
# The random values, in the digest, follow the seed of each run.
VARYING_LINES = ("Cluster: frames",)


def summary_of(lines):
    """(first, last, count, node, wheel follows, [(stick, from frame)], digest), or a problem."""
    found = [SUMMARY.match(line) for line in lines]
    found = [match for match in found if match]
    if len(found) != 1:
        return "%d summary lines, not 1" % len(found)
    first, last, count, node, wheel, sticks, digest = found[0].groups()
    runs = [STICK.match(part) for part in sticks.split(", ")]
    if not all(runs):
        return "the stick's values %r do not read" % sticks
    return (int(first), int(last), int(count), node, wheel == "True",
            [(run.group(1), int(run.group(2))) for run in runs], digest)


def check_frames(summary, node, label=""):
    """Problems of one node's summary: at least 100 frames without a gap,
    the node, and the wheel set from the frame."""
    if isinstance(summary, str):
        return [label + summary]
    first, last, count, found_node, wheel, sticks, digest = summary
    problems = []
    if count < 100:
        problems.append("%s%d frames, not at least 100" % (label, count))
    if last - first + 1 != count:
        problems.append("%s%d frames from %d to %d" % (label, count, first, last))
    if found_node != node:
        problems.append("%snode %s, not %s" % (label, found_node, node))
    if not wheel:
        problems.append(label + "a frame's wheel is not half the previous frame's number")
    return problems


# The dial of ClusterScene.cpp, seen by the camera at (0, 1, -6).
EYE = (0.0, 1.0, -6.0)
HUB = (-1.0, 1.0, 0.0)
DIAL_RADIUS = 1.2
BAR_BASE = (1.6, -0.2, 0.0)


def arm(rgb):
    return min(rgb) >= 200


def arm_direction(path):
    """The direction (degrees, counter-clockwise from the right) in which the
    dial's arm points in the picture, from the hub to its pixels past a third
    of the dial's radius, and how many pixels it found."""
    hub = pictures.pixel(HUB, EYE)
    edge = pictures.pixel((HUB[0] + DIAL_RADIUS, HUB[1], HUB[2]), EYE)
    reach = edge[0] - hub[0]
    total_x = total_y = hits = 0
    for x, y, rgb in pictures.scan(path, pictures.around(hub, reach), step=1):
        if arm(rgb) and (x - hub[0]) ** 2 + (y - hub[1]) ** 2 > (reach * 0.3) ** 2:
            total_x += x - hub[0]
            total_y += y - hub[1]
            hits += 1
    return math.degrees(math.atan2(total_y, total_x)) % 360.0, hits


def check_dial(lines, summary):
    """The arm points where the last frame's wheel turned it, and the
    stick's bar stands at its base height."""
    path = sample_run.capture_of(lines, "Cluster")
    if not path or isinstance(summary, str):
        return []
    found, hits = arm_direction(path)
    if hits < 500:
        return ["the dial's arm: %d pixels, not at least 500" % hits]
    expected = (0.5 * (summary[1] - 1)) % 360.0
    off = min(abs(found - expected), 360.0 - abs(found - expected))
    problems = []
    if off > 6.0:
        problems.append("the dial's arm points at %.1f degrees, not the last wheel's %.1f" % (found, expected))
    base = pictures.pixel(BAR_BASE, EYE)
    box, _ = pictures.bounds(path, lambda rgb: pictures.hue_near(rgb, 125, spread=20, saturation=0.5, value=0.5),
                             (base[0] - 40, base[1] - 10, base[0] + 40, 959), step=1)
    if box is None or box[3] - base[1] > 20:
        problems.append("the stick's bar: %s, not at its base height for no stick" % (box,))
    return problems


def check_log(lines):
    problems = []
    for expected in (ARG_LIST, IN_BACKGROUND):
        if expected not in lines:
            problems.append("no line %r" % expected)
    summary = summary_of(lines)
    problems += check_frames(summary, "-1")
    problems += check_dial(lines, summary)
    if not isinstance(summary, str) and [value for value, _ in summary[5]] != ["0.000"]:
        problems.append("a stick value without a device server: %s" % summary[5])
    if any(line.startswith("Cluster: frame ") for line in lines):
        problems.append("a line a frame")
    return problems


# The glowing colours of the dial's face and the display round it (unlit).
DIAL = (26, 26, 31)  # (0.1, 0.1, 0.12)
DISPLAY = (13, 18, 26)  # (0.05, 0.07, 0.1)
HUB_RED = (230, 77, 51)  # (0.9, 0.3, 0.2)


def sky(rgb):
    r, g, b = rgb
    return b > r and b > g and b >= 120


def stone(rgb):
    _, s, v = pictures.hsv(rgb)
    return s <= 0.25 and v >= 0.15


def console(rgb):
    """The console's slate-blue paint, lit."""
    return pictures.hue_near(rgb, 213, spread=25, saturation=0.12, value=0.2)


def check_picture(path):
    """The console in its setting: the dial's face opposite the arm (where
    the last wheel turned it), its red hub,
    the display between the dial and the bar, the console's paint beside the
    display, the sky above, the floor below. Where the arm and the bar stand
    is check_dial's."""
    if not path or not os.path.isfile(path):
        return ["no picture at %s" % path]
    # The face opposite the arm: the wheel follows the tour's frame count,
    # which the scenes before this one set, so the arm's turn is check_dial's.
    found, hits = arm_direction(path)
    away = math.radians((found if hits else 45.0) + 180.0)
    face = (HUB[0] + 0.99 * math.cos(away), HUB[1] + 0.99 * math.sin(away), 0.075)
    glows = [("the dial's face opposite the arm", pictures.pixel(face, EYE), DIAL),
             ("the hub", pictures.pixel((HUB[0], HUB[1], -0.075), EYE), HUB_RED),
             ("the display between the dial and the bar", pictures.pixel((0.7, 1.8, 0.15), EYE), DISPLAY)]
    problems = sample_run.check_colours(path, glows)
    looks = [("the console left of the display", pictures.pixel((-2.55, 0.5, 0.2), EYE), console),
             ("the console below the display", pictures.pixel((0.3, -1.2, 0.2), EYE), console),
             ("the sky at a top corner", (40, 920), sky), ("the sky at the other", (1240, 920), sky),
             ("the floor at the bottom left", (40, 40), stone), ("the floor at the bottom right", (1240, 40), stone)]
    for name, point, look in looks:
        value = tuple(int(round(c)) for c in pictures.mean(path, pictures.around(point, 8), step=2))
        if not look(value):
            problems.append("%s at %s is %s on average, not %s" % (name, point, value, look.__name__))
    return problems


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_device_server(log_path):
    """The fake device server on a port of its own; (process, port, log file)."""
    program = os.environ.get("ORVEL_FAKE_DEVICE_SERVER")
    if not program or not os.path.exists(program):
        print("no fake device server (ORVEL_FAKE_DEVICE_SERVER): skipped")
        sys.exit(77)
    log = open(log_path, "w")
    process = subprocess.Popen([program, "0", "Joystick", "0.25"], stdin=subprocess.PIPE, stdout=log,
                               stderr=subprocess.STDOUT)
    deadline = time.time() + 10
    while time.time() < deadline:
        with open(log_path) as f:
            match = re.search(r"FakeDeviceServer: listening (\d+)", f.read())
        if match:
            return process, int(match.group(1)), log
        time.sleep(0.05)
    process.kill()
    raise RuntimeError("the fake device server did not start")


def play_pair(samples, vrpn_port):
    """One master and one slave at once; their runs."""
    master_port, slave_port = free_udp_port(), free_udp_port()
    env = {"ORVEL_SAMPLE_VRPN_PORT": str(vrpn_port)}
    runs = {}

    def play(role, options):
        runs[role] = sample_run.run(samples, "Cluster", env=env, options=("-batchmode",) + options)

    master = threading.Thread(target=play, args=("master", ("-server", "1", "127.0.0.1:%d" % master_port)))
    slave = threading.Thread(target=play, args=("slave", ("-client", "0", "127.0.0.1:%d" % master_port,
                                                          "127.0.0.1:%d" % slave_port, "500")))
    master.start()
    time.sleep(0.2)
    slave.start()
    master.join()
    slave.join()
    return runs["master"], runs["slave"]


def pair(samples, play_once):
    home = tempfile.mkdtemp(prefix="orvel-cluster-")
    server_log = os.path.join(home, "device-server.log")
    server, vrpn_port, log = start_device_server(server_log)
    try:
        for attempt in range(3):
            master, slave = play_pair(samples, vrpn_port)
            if not any("Failed to open socket" in line for line in master["lines"] + slave["lines"]):
                break
    finally:
        server.stdin.close()
        server.wait(timeout=10)
        log.close()
    problems = []
    for role, run in (("master", master), ("slave", slave)):
        if run["status"] != 0:
            problems.append("%s: exit status %s" % (role, run["status"]))
        for expected in (ARG_LIST, IN_BACKGROUND):
            if expected not in run["lines"]:
                problems.append("%s: no line %r" % (role, expected))
        problems += ["%s: %s" % (role, p) for p in sample_run.unexpected_reports(run["lines"], "Cluster")]
    ours, theirs = summary_of(master["lines"]), summary_of(slave["lines"])
    problems += check_frames(ours, "-1", "master: ") + check_frames(theirs, "0", "slave: ")
    if not isinstance(ours, str) and not isinstance(theirs, str):
        if ours[:3] != theirs[:3]:
            problems.append("the master played frames %d to %d (%d), the slave %d to %d (%d)" % (ours[:3] + theirs[:3]))
        elif ours[6] != theirs[6]:
            problems.append("the nodes shared other times, random values, wheel or stick values: digests %s, %s"
                            % (ours[6], theirs[6]))
        # The stick reads 0 until the device's first report, then 0.25 to the end.
        if [value for value, _ in ours[5]] not in (["0.000", "0.250"], ["0.250"]):
            problems.append("the stick read %s, not 0.250 from some frame to the end" % ours[5])
    if not any(DISCONNECTED.match(line) for line in slave["lines"]):
        problems.append("slave: no disconnected line")
    with open(server_log) as f:
        served = f.read()
    shutil.rmtree(home, ignore_errors=True)
    counts = re.findall(r"FakeDeviceServer: subscribers Joystick (\d+)", served)
    if counts != ["1"]:
        problems.append("the device server saw subscribers %s, not one" % counts)
    if problems:
        print(sample_run.log_tail(master["lines"]))
        print(sample_run.log_tail(slave["lines"]))
        print(served[-2000:])
    return problems


CASES = {"Pair": pair}
