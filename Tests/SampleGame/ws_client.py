#!/usr/bin/env python3
"""The WebSocket client of the scene "Network" (the player of role "ws"):

  ws_client.py <port>

Waits for the port (up to 20 s), opens connection A (the upgrade with
protocol "orvelgame"; the answer must be 101 with the right
Sec-WebSocket-Accept), then B, then C. C must then be closed by the host
within 5 s without a data frame; B sends nothing and answers no ping, and must
be closed within 3 x the host's DisconnectTimeout (2 s); A answers every ping,
sends 200 binary frames (frame i: channel i mod 4, i as 4 bytes big-endian,
(i mod 50) x 20 bytes of value i mod 251) and must get the 200 back equal and
in order; then, once B is closed, A sends "close" on channel 0 and expects the
host to close it. Exits 0 only when every check held."""

import base64
import hashlib
import os
import select
import socket
import struct
import sys
import time

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
DISCONNECT_TIMEOUT = 2.0
FRAMES = 200


class Connection:
    def __init__(self, name, port, answer_pings):
        self.name = name
        self.answer_pings = answer_pings
        self.binary = []
        self.pings = 0
        self.closed = False
        self.opened = time.monotonic()
        self.data = b""
        deadline = time.monotonic() + 20
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)
        key = base64.b64encode(os.urandom(16))
        self.sock.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          b"Sec-WebSocket-Key: " + key + b"\r\nSec-WebSocket-Version: 13\r\n"
                          b"Sec-WebSocket-Protocol: orvelgame\r\n\r\n")
        while b"\r\n\r\n" not in self.data:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("%s: closed during the upgrade" % name)
            self.data += chunk
        head, self.data = self.data.split(b"\r\n\r\n", 1)
        lines = head.decode("latin-1").split("\r\n")
        if " 101 " not in lines[0] + " ":
            raise RuntimeError("%s: upgrade answered %r" % (name, lines[0]))
        accept = base64.b64encode(hashlib.sha1(key + GUID).digest()).decode()
        headers = {line.split(":", 1)[0].strip().lower(): line.split(":", 1)[1].strip() for line in lines[1:] if ":" in line}
        if headers.get("sec-websocket-accept") != accept:
            raise RuntimeError("%s: Sec-WebSocket-Accept %r, not %r" % (name, headers.get("sec-websocket-accept"), accept))
        self.sock.setblocking(False)
        self.parse()

    def send_frame(self, opcode, payload):
        mask = os.urandom(4)
        header = bytes([0x80 | opcode])
        if len(payload) < 126:
            header += bytes([0x80 | len(payload)])
        elif len(payload) < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", len(payload))
        body = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.setblocking(True)
        self.sock.sendall(header + mask + body)
        self.sock.setblocking(False)

    def pump(self):
        if self.closed:
            return
        try:
            while True:
                chunk = self.sock.recv(65536)
                if not chunk:
                    self.closed = True
                    break
                self.data += chunk
        except BlockingIOError:
            pass
        except OSError:
            self.closed = True
        self.parse()

    def parse(self):
        while len(self.data) >= 2:
            opcode = self.data[0] & 0x0F
            length = self.data[1] & 0x7F
            at = 2
            if length == 126:
                if len(self.data) < 4:
                    return
                length = struct.unpack(">H", self.data[2:4])[0]
                at = 4
            elif length == 127:
                if len(self.data) < 10:
                    return
                length = struct.unpack(">Q", self.data[2:10])[0]
                at = 10
            if len(self.data) < at + length:
                return
            payload = self.data[at:at + length]
            self.data = self.data[at + length:]
            if opcode == 2:
                self.binary.append(payload)
            elif opcode == 9:
                self.pings += 1
                if self.answer_pings and not self.closed:
                    self.send_frame(10, payload)
            elif opcode == 8:
                self.closed = True


def run_until(connections, done, seconds):
    deadline = time.monotonic() + seconds
    while not done():
        if time.monotonic() > deadline:
            return False
        socks = [c.sock for c in connections if not c.closed]
        if socks:
            select.select(socks, [], [], 0.05)
        for c in connections:
            c.pump()
    return True


def frame(i):
    return bytes([i % 4]) + struct.pack(">I", i) + bytes([i % 251]) * ((i % 50) * 20)


def main():
    port = int(sys.argv[1])
    problems = []
    a = Connection("A", port, True)
    b = Connection("B", port, False)
    c = Connection("C", port, True)
    everyone = [a, b, c]
    if not run_until(everyone, lambda: c.closed, 5):
        problems.append("C was not closed within 5 s")
    elif c.binary:
        problems.append("C got a data frame")
    for i in range(FRAMES):
        a.send_frame(2, frame(i))
        a.pump()
    if not run_until(everyone, lambda: len(a.binary) >= FRAMES or a.closed, 20):
        problems.append("A got %d echoes within 20 s" % len(a.binary))
    echoed = a.binary[:FRAMES]
    if echoed != [frame(i) for i in range(FRAMES)]:
        wrong = next((i for i in range(len(echoed)) if echoed[i] != frame(i)), len(echoed))
        problems.append("A's echoes differ from frame %d on (%d came)" % (wrong, len(echoed)))
    else:
        print("ws-client: %d echoed in order" % FRAMES)
    if not run_until(everyone, lambda: b.closed, max(0.0, b.opened + 3 * DISCONNECT_TIMEOUT - time.monotonic())):
        problems.append("B was not closed within %.0f s" % (3 * DISCONNECT_TIMEOUT))
    if a.closed:
        problems.append("A was closed before its close message")
    else:
        a.send_frame(2, b"\0close")
        if not run_until(everyone, lambda: a.closed, 5):
            problems.append("A was not closed within 5 s of its close message")
    for problem in problems:
        print("ws-client: FAIL: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as error:  # a failed upgrade or connection
        print("ws-client: FAIL: %s" % error)
        sys.exit(1)
