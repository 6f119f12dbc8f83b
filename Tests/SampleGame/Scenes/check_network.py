"""Checks of "Network" (Scripts/Network/): played alone (the row's case, the
tour) no role is given, every half is done at once and the driver ends the
scene. The pair case (player-network.sh) plays it in a server and a client
player and runs this file on their two logs:

  check_network.py <server log> <client log> [<junk rounds>]
  check_network.py --ws <WebSocket player log>

With the rounds of malformed and oversized datagrams qnet_junk.py sent the
server's QNET host (each round one datagram of every kind of JUNK_WARNINGS),
the server's log must refuse each with its warning: every one counted, the
repeats within a second in the next line's count.

Each half of the scene lists the lines each role must log (SERVER_LINES,
CLIENT_LINES, as patterns) and the error texts neither log may hold
(ERROR_TEXTS); each player's engine reports and its scripts' errors, in the
driver's message record beside its log, go through the scenes' report check
(check_run_reports)."""

import os
import re
import sys


# The lines of each role, in order within a half: regular expressions matched against whole lines.
SERVER_LINES = [
    # QNET
    [r"Network: QNET connect \d+", r"Network: QNET received 1000 in order", r"Network: QNET burst start",
     r"Network: burst 10000 received in \d+ ms", r"Network: QNET disconnect \d+ error 0"],
    # QNET statistics after the transfer: the client's address (IPv4 or dual-stack form), a round-trip
    # time of 0 or more, at least the 1000 numbers counted as incoming
    [r"Network: QNET peer (127\.0\.0\.1|::ffff:127\.0\.0\.1) port [1-9]\d*", r"Network: QNET rtt \d+",
     r"Network: QNET incoming [1-9]\d{3,}"],
    # legacy networking
    [r"Network: server initialized 0", r"Network: player connected 1", r"Network: player disconnected 1"],
    # legacy RPCs
    [r"Network: rpc thanks 1\.5 2\.0 -3\.0 from 1"],
    # the cube "Mover": network instantiate on the 50th move, the token seen by the client and destroyed
    [r"Network: server cube x=0\.50000", r"Network: Token arrived view .+ sender 0", r"Network: instantiated Token view .+",
     r"Network: token seen by 1", r"Network: token destroyed"],
    [r"Network: server cube x=2\.00000", r"Network: RPC Report .*"],
    # network views: the synchronised object's steps
    [r"Network: view server 0\.01000 1", r"Network: view server 2\.00000 200"],
    # master server: the identifier of the registered host
    [r"Network: master event 3"],
]
CLIENT_LINES = [
    # QNET
    [r"Network: QNET connect \d+", r"Network: QNET sent 1000", r"Network: QNET burst start",
     r"Network: burst 10000 received in \d+ ms", r"Network: QNET disconnect \d+ error 0"],
    # legacy networking
    [r"Network: failed to connect 23", r"Network: connected as player 1 of 1", r"Network: disconnected 19"],
    # legacy RPCs
    [r"Network: rpc hello 7 from 0"],
    # the cube "Mover": the token arrived and destroyed
    [r"Network: Token arrived view .+ sender 0", r"Network: token destroyed"],
    # legacy outside services
    [r"Network: ping done \d+"],
    # network views: the last step received
    [r"Network: view state 2\.00000 200"],
    # master server: the server listed (1/5: itself and a limit of 4), then connected to at the listed port
    [r"Network: host list 1 name Network scene players 1/5", r"Network: host port [1-9]\d*",
     r"Network: connected as player 1 of 1"],
]
# The lines of the WebSocket player (role "ws"), in order.
WS_LINES = [r"Network: WS host 65534", r"Network: WS connect 1", r"Network: WS connect 2",
            r"Network: WS disconnect 2 error 0", r"Network: WS disconnect 1 error 0",
            r"Network: WS echoed 200 messages 98800 bytes", r"Network: WS host removed True"]
WS_ERROR_TEXTS = ["libwebsocket init failed", "Cannot initialize web socket server", "web socket",
                  "No free events", "Requested timeout for ping", "WebSocket frame of connection",
                  "Network: WS no ", "Network: WS echo failed"]
# The engine reports any run of the scene may hold (none): in the pair and
# WebSocket cases every other report, and every error a script logs, fails
# the run (check_run_reports), but for those of PAIR_REPORTS.
EXPECTED_REPORTS = ()
# The reports the pair's players give by design: the burst's sends that the
# transport refuses while its queues are full (check_queue_full bounds their
# lines), and the client's first connection, refused for its wrong password
# ("failed to connect 23").
PAIR_REPORTS = ("no free events for message", "No memory to allocate message with len",
                "No free outgoing events for connectionId",
                "The remote system is using a password and has refused our connection")
# Texts that must not appear in either log.
ERROR_TEXTS = [
    "Network: timeout", "out of order", "Unhandled message", "Sample failed", "Exception:",
    # QNET transport
    "Cannot open socket", "Socket: bind failed", "Warning: ", "Error: ", "Possible hack attack", "Log: cannot connect",
    "has been disconnected by timeout", "Channel configuration mismatch", "Wrong ip address",
    "Attempt to send to not connected", "Before call Receive function", "topology is not defined",
    "maximum hosts cannot exceed", "no free events", "Max message size", "Cannot send message of 0",
    "host id out of bound", "has been already deleted", "Wrong channelId", "does not support fragmented messages",
    "Data buffer is not initialized", "call disconnect for connection which not in proper state",
    "Log: QNET ", "Network: QNET no ", "failed error",
    # legacy networking
    "Network: legacy ", "Failed to initialize network", "Failed to connect", "Unhandled relayed message",
    "The server has disconnected from the client", "A client which was not in the connected player list",
    # legacy outside services
    "Ping: Error", "No IP present in PingTime structure.",
    # legacy RPCs, network instantiate and destroy
    "RPC call failed", "Sending RPC", "Failed to invoke arriving RPC", "Could't invoke RPC", "Can't send RPC",
    "Network.Instantiate", "Network instantiated object", "Couldn't perform remote Network.Destroy",
    "Couldn't destroy object", "Fixing invalid scene view ID", "Failed to allocate view id",
    # network views
    "but no initial state has ever been sent", "Received state update for view", "Network View synchronization",
    "Receiving state for an object", "Failed to send state update", "Failed to send initial update", "not found during lookup",
    # the network-instantiable prefab bound to its script before the scripts were loaded
    "The referenced script on this Behaviour",
    # master server
    "master server address", "Internal error while", "Network: host list empty", "Received malformed data",
    "Malformed data inside IP information", "Unknown message from master server", "Could not retrieve internal IP",
]
# What the server's QNET host refuses each kind of datagram qnet_junk.py sends with.
JUNK_WARNINGS = [
    "Warning: Received packet has size less than Packet header, possible hack attack",
    "Warning: wrong connectionId in received user packet",
    "Warning: received user packet belongs to wrong session",
    "Warning: received system packet has size less than system message header, possible hack attack",
    "Warning: received unknown type of system request",
    "Warning: received system packet belongs to wrong session",
    "Warning: Received packet is longer than the largest packet, possible hack attack",
]
JUNK_REPEATS = re.compile(r" \(from 127\.0\.0\.1: (\d+) times? since the last report\)$")
# A burst sends as fast as the send queue takes: a send into the full queue is refused (NoResources,
# tried again the next frame) and the refusal logged once a second, the repeats counted.
QUEUE_FULL = "no free events for message"
QUEUE_FULL_REPEATS = re.compile(r"^no free events for message( \(from this host's sends: \d+ times? since the last report\))?$")
# The start-up line of a prefab of the network manager's table read before its script.
TOKEN_MISSING_SCRIPT = "The referenced script on this Behaviour (Game Object 'Token') is missing!"


def scene_part(lines):
    """The log from the scene's start (the tour plays others before it)."""
    start = [i for i, line in enumerate(lines) if line.startswith("Playing scene ") and line.endswith('"Network"')]
    return lines[start[0]:] if start else lines


def check_log(lines):
    part = scene_part(lines)
    network = [line for line in part if line.startswith("Network: ")]
    if network != ["Network: no role", "Network: done"]:
        return ["played alone, the scene logged %s, not its no-role and done lines" % network]
    # The global settings load at start-up, before any scene: the whole log.
    if any(TOKEN_MISSING_SCRIPT in line for line in lines):
        return ["the player logged at start-up: " + TOKEN_MISSING_SCRIPT]
    return []


# The driver's status panel (NetworkScene.cpp): a bar for each half, in the
# scene's order (QNET, WebSocket, legacy, legacy services, master server),
# raised to 2 from the panel's base at y 1.6 once the half is done, their
# fronts at z 2.8, on the glowing display whose front is at 3.15; the camera
# at (0, 3, -9) looking at (0, 1, 1). Before the board the two networked
# objects' figures stand on the grass field at y -1: "Mover" orange at x
# -1.2, "Network Synced" blue at 1.2, their bodies' fronts at z -0.4.
EYE, TARGET = (0.0, 3.0, -9.0), (0.0, 1.0, 1.0)
HALF_BARS = [(77, 217, 89), (64, 153, 255), (255, 217, 51), (230, 89, 217), (242, 89, 64)]
PANEL = (51, 56, 66)  # (0.2, 0.22, 0.26)
PANEL_BASE, BAR_FRONT, PANEL_FRONT = 1.6, 2.8, 3.15


def seen(point):
    import pictures
    return pictures.pixel(point, EYE, *pictures.look_at(EYE, TARGET))


def bar_point(i, y, z=BAR_FRONT):
    """The picture point of bar i's front (or the panel's) at height y."""
    return seen(((i - 2) * 1.5, y, z))


def mover_orange(rgb):
    import pictures
    return pictures.hue_near(rgb, 28, spread=15, saturation=0.5)


def sky(rgb):
    r, g, b = rgb
    return b > r and b > g and b >= 120


def check_picture(path):
    """The two figures on the grass, and behind them the status panel with
    every half's bar raised: played alone every half is done at once, as in
    a pair that ended with "Network: done"; the sky above, the grass
    below."""
    import pictures
    import sample_run
    expected = []
    for i, colour in enumerate(HALF_BARS):
        expected += [("half %d's bar at its foot" % (i + 1), bar_point(i, PANEL_BASE + 0.2), colour),
                     ("half %d's bar near its top" % (i + 1), bar_point(i, PANEL_BASE + 1.85), colour),
                     ("the panel above half %d's bar" % (i + 1), bar_point(i, PANEL_BASE + 2.15, PANEL_FRONT), PANEL)]
    problems = sample_run.check_colours(path, expected)
    if problems and problems[0].startswith("no picture"):
        return problems
    looks = [("the figure of Mover", seen((-1.2, -0.25, -0.4)), mover_orange),
             ("the figure of Network Synced", seen((1.2, -0.25, -0.4)), pictures.figure_blue),
             ("the sky at a top corner", (40, 920), sky), ("the sky at the other", (1240, 920), sky),
             ("the grass at the bottom left", (40, 40), pictures.grass_green),
             ("the grass at the bottom right", (1240, 40), pictures.grass_green)]
    for name, point, look in looks:
        half = 4 if "figure" in name else 12
        value = tuple(int(round(c)) for c in pictures.mean(path, pictures.around(point, half), step=2))
        if not look(value):
            problems.append("%s at %s is %s on average, not %s" % (name, point, value, look.__name__))
    return problems


def lines_in_order(lines, patterns):
    """Problems of a log that does not hold a line matching each pattern, in order."""
    at = 0
    for pattern in patterns:
        compiled = re.compile(pattern + "$")
        found = next((i for i in range(at, len(lines)) if compiled.match(lines[i])), None)
        if found is None:
            return ["no line %r after line %d" % (pattern, at)]
        at = found + 1
    return []


def is_junk_warning(line):
    return any(line.startswith(warning) for warning in JUNK_WARNINGS)


def check_junk(server, rounds):
    """Every junk datagram of every kind refused with its warning, once a second with a count."""
    problems = []
    for warning in JUNK_WARNINGS:
        lines = [line for line in server if line.startswith(warning)]
        total = 0
        for line in lines:
            rest = line[len(warning):]
            repeats = JUNK_REPEATS.match(rest)
            if rest == "":
                total += 1
            elif repeats:
                total += int(repeats.group(1))
            else:
                problems.append("server: a refusal line of another form: " + line)
        if total != rounds:
            problems.append("server: %d of %d datagrams refused with %r" % (total, rounds, warning))
        # Sent while the burst ran (the client starts it on the server's answer to the first
        # numbers): the first refusal comes after those and before the burst's end.
        if lines:
            first = server.index(lines[0])
            starts = [i for i, line in enumerate(server) if line == "Network: QNET received 1000 in order"]
            ends = [i for i, line in enumerate(server) if line.startswith("Network: burst 10000 received")]
            if not starts or not ends or not starts[0] < first < ends[0]:
                problems.append("server: %r not refused during the burst" % warning)
        # About one line a second for a flood of hundreds a second.
        if len(lines) > 3 + rounds // 100:
            problems.append("server: %d lines for %d datagrams of %r" % (len(lines), rounds, warning))
    return problems


def check_queue_full(role, lines):
    """The burst's refused sends: the line and its counts only, about one a second."""
    full = [line for line in lines if QUEUE_FULL in line]
    problems = ["%s: a queue-full line of another form: %s" % (role, line)
                for line in full if not QUEUE_FULL_REPEATS.match(line)]
    if len(full) > 65:
        problems.append("%s: %d queue-full lines in one scene" % (role, len(full)))
    return problems


def check_pair(server, client, junk_rounds=None):
    """Problems of the server's and the client's logs of the pair case."""
    problems = []
    if junk_rounds is not None:
        problems += check_junk(server, junk_rounds)
        server = [line for line in server if not is_junk_warning(line)]
    problems += check_queue_full("server", server) + check_queue_full("client", client)
    server = [line for line in server if not QUEUE_FULL_REPEATS.match(line)]
    client = [line for line in client if not QUEUE_FULL_REPEATS.match(line)]
    for role, lines, halves in (("server", server, SERVER_LINES), ("client", client, CLIENT_LINES)):
        for patterns in halves:
            problems += ["%s: %s" % (role, p) for p in lines_in_order(lines, patterns)]
        for text in ERROR_TEXTS:
            problems += ["%s: %s" % (role, line) for line in lines if text in line][:5]
        if "Network: done" not in lines:
            problems.append("%s: the driver did not see every half done" % role)
    problems += check_view_states(server, client)
    problems += check_mover(server, client)
    return problems


def check_mover(server, client):
    """Problems of the cube "Mover": the client's received positions (at
    least 10, never decreasing, each one the server logged, the last at 2),
    the token's view id and sender on both peers, and the client's report;
    ERROR_TEXTS refuses any state update the client had to ignore."""
    problems = []
    cube = re.compile(r"Network: (server|client) cube x=(-?\d+\.\d{5})$")
    sent = [float(m.group(2)) for m in map(cube.match, server) if m and m.group(1) == "server"]
    received = [float(m.group(2)) for m in map(cube.match, client) if m and m.group(1) == "client"]
    if len(received) < 10:
        problems.append("client: only %d client cube lines" % len(received))
    for before, after in zip(received, received[1:]):
        if after < before:
            problems.append("client: the cube went back from x=%.5f to x=%.5f" % (before, after))
            break
    for x in received:
        if not any(abs(x - s) <= 0.00001 for s in sent):
            problems.append("client: cube x=%.5f was never logged by the server" % x)
            break
    if received and abs(received[-1] - 2.0) > 0.00001:
        problems.append("client: the last cube position x=%.5f is not 2" % received[-1])

    arrived = re.compile(r"Network: Token arrived view (.+) sender (-?\d+)$")
    made = re.compile(r"Network: instantiated Token view (.+)$")
    server_made = [m.group(1) for m in map(made.match, server) if m]
    tokens = {}
    for role, lines in (("server", server), ("client", client)):
        found = [(m.group(1), m.group(2)) for m in map(arrived.match, lines) if m]
        if len(found) != 1:
            problems.append("%s: %d Token arrived lines, not 1" % (role, len(found)))
            continue
        tokens[role] = found[0][0]
        if found[0][1] != "0":
            problems.append("%s: the Token arrived from %s, not from the server 0" % (role, found[0][1]))
    if len(server_made) != 1:
        problems.append("server: %d instantiated Token lines, not 1" % len(server_made))
    else:
        tokens["instantiated"] = server_made[0]
    if len(set(tokens.values())) > 1:
        problems.append("the Token's view ids differ: %s" % tokens)

    report = re.compile(r"Network: RPC Report (-?\d+) (.*) x=(-?\d+\.\d+) sender (-?\d+)$")
    reports = [m for m in map(report.match, server) if m]
    if len(reports) != 1:
        problems.append("server: %d RPC Report lines, not 1" % len(reports))
    else:
        number, text, x, sender = reports[0].groups()
        if number != "42" or text != "from client" or abs(float(x) - 2.0) > 0.0001 or sender != "1":
            problems.append("server: the report %r is not 42 \"from client\" x=2 from player 1" % reports[0].group(0))
    return problems


def check_view_states(server, client):
    """Problems of the synchronised object's states: the client's received
    positions and steps never decrease, each position is one the server
    stepped to, and at least 10 changes arrived."""
    step = re.compile(r"Network: view (server|state) (-?\d+\.\d+) (-?\d+)$")
    sent = [float(m.group(2)) for m in map(step.match, server) if m and m.group(1) == "server"]
    received = [(float(m.group(2)), int(m.group(3))) for m in map(step.match, client) if m and m.group(1) == "state"]
    problems = []
    if len(received) < 10:
        problems.append("client: only %d view state lines" % len(received))
    for before, after in zip(received, received[1:]):
        if after[0] < before[0] or after[1] < before[1]:
            problems.append("client: view state went back from %s to %s" % (before, after))
            break
    for x, _ in received:
        if x != 0.0 and not any(abs(x - s) <= 0.00001 for s in sent):
            problems.append("client: view state x=%.5f was never a server step" % x)
            break
    return problems


def check_ws(lines):
    """Problems of the WebSocket player's log."""
    problems = ["ws: %s" % p for p in lines_in_order(lines, WS_LINES)]
    for text in ERROR_TEXTS + WS_ERROR_TEXTS:
        problems += ["ws: %s" % line for line in lines if text in line][:5]
    if "Network: done" not in lines:
        problems.append("ws: the driver did not see every half done")
    return problems


def read_lines(path):
    """A player's log with the driver's message record beside it
    ("player.messages", which player-network.sh has each player write)."""
    return _sample_run().read_run(path, os.path.join(os.path.dirname(path), "player.messages"))


def _sample_run():
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
    import sample_run
    return sample_run


def check_run_reports(role, lines, expected=()):
    """The scenes' report check on one player's run: every engine report and
    every error the scripts logged (the driver's record), but for the texts
    expected (the junk datagrams' warnings on the server)."""
    found = _sample_run().unexpected_reports(lines, "Network", tuple(EXPECTED_REPORTS) + tuple(expected))
    return ["%s: %s" % (role, problem) for problem in found]


if __name__ == "__main__":
    if sys.argv[1] == "--ws":
        ws = read_lines(sys.argv[2])
        found = check_ws(ws) + check_run_reports("ws", ws)
    else:
        rounds = int(sys.argv[3]) if len(sys.argv) > 3 else None
        server, client = read_lines(sys.argv[1]), read_lines(sys.argv[2])
        found = (check_pair(server, client, rounds) +
                 check_run_reports("server", server, PAIR_REPORTS + tuple(JUNK_WARNINGS)) +
                 check_run_reports("client", client, PAIR_REPORTS))
    for problem in found:
        print("FAIL: " + problem)
    sys.exit(1 if found else 0)
