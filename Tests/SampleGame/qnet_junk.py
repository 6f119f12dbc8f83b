#!/usr/bin/env python3
"""Malformed and oversized datagrams for the QNET server of the "Network" pair.

Usage: qnet_junk.py <server QNET port> <client log> <server log>

Waits (up to 90 s) for the client's "Network: QNET burst start", then sends the
server's host, from a socket of its own on 127.0.0.1, one datagram of each kind
below every few milliseconds, between the burst's own datagrams, for a second
(at most ROUNDS rounds): well within the burst, which the transport's pacing
spreads over seconds, so that the host is there for every one. Stops early when
the server logs that the burst came in. Prints "qnet-junk: <rounds> rounds of
<kinds> kinds" (every round sends each kind once). Standard library only.
"""
import re
import socket
import struct
import sys
import time

ROUNDS = 200


def user_header(connection, packet_id, session):
    return struct.pack(">HHH", connection, packet_id, session)


def system_header(kind, length, receiver, session):
    head = struct.pack(">HBHHHH", 0, kind, 1, session, 1, receiver)
    return head + bytes(max(0, length - len(head)))


def kinds(connection):
    """(name, datagram): each is refused by the host with a warning of its own."""
    return [
        ("shorter than a packet header", bytes([1, 2, 3])),
        ("an unknown connection id", user_header(999, 1, 7) + bytes(14)),
        # Session ids are never 0: the connection's own cannot be it.
        ("another session's user packet", user_header(connection, 1, 0) + bytes(10)),
        ("a system packet shorter than its header", system_header(4, 8, connection, 0)[:8]),
        ("an unknown system packet type", system_header(8, 12, connection, 0)),
        ("another session's ping", system_header(4, 27, connection, 0)),
        ("longer than the largest packet", user_header(connection, 1, 0) + bytes(3000)),
    ]


def read(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def main():
    port, client_log, server_log = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    deadline = time.monotonic() + 90
    while "Network: QNET burst start" not in read(client_log):
        if time.monotonic() > deadline:
            print("qnet-junk: the burst never started")
            return 1
        time.sleep(0.01)
    found = re.search(r"^Network: QNET connect (\d+)$", read(server_log), re.M)
    connection = int(found.group(1)) if found else 1
    junk = kinds(connection)
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sender.bind(("127.0.0.1", 0))
    rounds = 0
    end = time.monotonic() + 1.0
    while rounds < ROUNDS and time.monotonic() < end:
        if "Network: burst 10000 received" in read(server_log):
            break
        for _, datagram in junk:
            sender.sendto(datagram, ("127.0.0.1", port))
        rounds += 1
        time.sleep(0.005)
    sender.close()
    print("qnet-junk: %d rounds of %d kinds" % (rounds, len(junk)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
