"""Checks of "Cluster" (Scripts/Cluster/Cluster.cs). Played alone (the row's
own case and the tour) the player has the cluster module without a node: the
master's view of itself, node -1, its own time, the wheel it sets, no stick.

Case Pair plays a cluster: the fake device server (device "Joystick", analog
channel 0 = 0.25 every 10 ms), a master "-server 1 127.0.0.1:P" and a slave
"-client 0 127.0.0.1:P 127.0.0.1:Q 500", ports chosen by the system. The
master quits after its frames; the slave then gets no frame state, becomes
disconnected after 500 ms and quits. Both log the same frames, times, random
values, wheel and stick values; only the master reads the device."""

import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

import sample_run

LINE = re.compile(r"^Cluster: frame (\d+) time ([0-9.]+) random ([0-9.]+) wheel ([-0-9.]+) stick ([-0-9.]+) "
                  r"node (-?\d+)$")
DISCONNECTED = re.compile(r"^Cluster: slave disconnected after frame (\d+)$")
ARG_LIST = "Cluster Renderer Log : ARG list"
IN_BACKGROUND = "Cluster: run in background True"
# The random values follow the seed of each run.
VARYING_LINES = ("Cluster: frame",)


def frames_of(lines):
    """{frame: (time, random, wheel, stick, node)} of the scene's lines."""
    found = {}
    for line in lines:
        match = LINE.match(line)
        if match:
            found[int(match.group(1))] = tuple(match.group(i) for i in range(2, 7))
    return found


def check_log(lines):
    problems = []
    for expected in (ARG_LIST, IN_BACKGROUND):
        if expected not in lines:
            problems.append("no line %r" % expected)
    frames = frames_of(lines)
    if len(frames) < 100:
        return problems + ["%d frames logged, not at least 100" % len(frames)]
    numbers = sorted(frames)
    for previous, frame in zip(numbers, numbers[1:]):
        wheel = float(frames[frame][2])
        if abs(wheel - 0.5 * previous) > 1e-3:
            problems.append("frame %d: wheel %s, not 0.5 x %d" % (frame, frames[frame][2], previous))
            break
    if any(value[4] != "-1" for value in frames.values()):
        problems.append("a frame with a node index other than -1")
    if any(float(value[3]) != 0.0 for value in frames.values()):
        problems.append("a stick value without a device server")
    return problems


def check_picture(path):
    if not path or not os.path.isfile(path):
        return ["no picture at %s" % path]
    return []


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
    ours, theirs = frames_of(master["lines"]), frames_of(slave["lines"])
    for role, frames in (("master", ours), ("slave", theirs)):
        if len(frames) < 100:
            problems.append("%s: %d frames logged, not at least 100" % (role, len(frames)))
    common = sorted(set(ours) & set(theirs))
    if len(common) < 100:
        problems.append("%d frames logged by both, not at least 100" % len(common))
    for frame in common:
        if ours[frame][:4] != theirs[frame][:4]:
            problems.append("frame %d: master %s, slave %s" % (frame, ours[frame][:4], theirs[frame][:4]))
            break
    with_stick = [frame for frame in common if ours[frame][3] == "0.250"]
    if not with_stick:
        problems.append("the stick never read 0.250")
    elif any(ours[frame][3] != "0.250" for frame in common if frame > with_stick[0]):
        problems.append("the stick left 0.250 after frame %d" % with_stick[0])
    if any(value[4] != "-1" for value in ours.values()):
        problems.append("master: a node index other than -1")
    if any(value[4] != "0" for value in theirs.values()):
        problems.append("slave: a node index other than 0")
    if not any(DISCONNECTED.match(line) for line in slave["lines"]):
        problems.append("slave: no disconnected line")
    with open(server_log) as f:
        served = f.read()
    counts = re.findall(r"FakeDeviceServer: subscribers Joystick (\d+)", served)
    if counts != ["1"]:
        problems.append("the device server saw subscribers %s, not one" % counts)
    if problems:
        print(sample_run.log_tail(master["lines"]))
        print(sample_run.log_tail(slave["lines"]))
        print(served[-2000:])
    return problems


CASES = {"Pair": pair}
