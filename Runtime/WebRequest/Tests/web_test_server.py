#!/usr/bin/env python3
"""Local HTTP(S) server for the web request tests.

Listens on 127.0.0.1 on a port the system chooses, prints the port on the
first line of standard output and serves until it is killed or has been idle
for 120 seconds. Usage:
  web_test_server.py [--tls CERT KEY] [--archive FILE] [--root FOLDER] [--log FILE]
--root serves the files of FOLDER under "/files/"; --log appends one line per
request ("GET /files/props.orvel") to FILE.
"/record" (and every path below it) answers the status last chosen with
"/recordstatus/<code>" (200 at first; a 3xx one points to "/record/moved" on
"localhost", another host name for the same server) and logs each request as one more line "RECORD <json>" with its
method, path, headers and body.
"""
import http.server
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse

IDLE_LIMIT = 120.0
last_activity = time.monotonic()
archive_bytes = b""
files_root = None
request_log = None
request_log_lock = threading.Lock()
record_status = 200


def pattern(n):
    return bytes((i * 7 + 3) % 251 for i in range(n))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def base_url(self):
        scheme = "https" if isinstance(self.connection, ssl.SSLSocket) else "http"
        host, port = self.server.server_address[:2]
        return "%s://%s:%d" % (scheme, host, port)

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().strip().split(b";")[0], 16)
                if size == 0:
                    while self.rfile.readline().strip():
                        pass
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""

    def send_simple(self, code, body=b"", headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self):
        global last_activity, record_status
        last_activity = time.monotonic()
        url = urllib.parse.urlparse(self.path)
        if request_log:
            with request_log_lock, open(request_log, "a") as log:
                log.write("%s %s\n" % (self.command, url.path))
        query = urllib.parse.parse_qs(url.query)
        parts = [p for p in url.path.split("/") if p]
        body = self.read_body()
        route = parts[0] if parts else ""
        arg = parts[1] if len(parts) > 1 else ""

        if route == "record":
            if request_log:
                entry = {"method": self.command, "path": url.path,
                         "headers": [[k, v] for k, v in self.headers.items()], "body": body.decode("latin-1")}
                with request_log_lock, open(request_log, "a") as log:
                    log.write("RECORD %s\n" % json.dumps(entry))
            headers = []
            if 300 <= record_status < 400:
                headers.append(("Location", "http://localhost:%d/record/moved" % self.server.server_address[1]))
            self.send_simple(record_status, b"recorded", headers)
            return
        if route == "recordstatus":
            record_status = int(arg)
            self.send_simple(200, b"status set")
            return
        if route == "files" and files_root:
            name = "/".join(parts[1:])
            root = os.path.realpath(files_root)
            path = os.path.realpath(os.path.join(root, name))
            if not name or not path.startswith(root + os.sep) or not os.path.isfile(path):
                self.send_simple(404, b"not found")
            else:
                with open(path, "rb") as f:
                    self.send_simple(200, f.read(), [("Content-Type", "application/octet-stream")])
            return
        if route == "status":
            code = int(arg)
            headers = []
            if "location" in query:
                headers.append(("Location", self.base_url() + query["location"][0]))
            self.send_simple(code, ("status %d" % code).encode(), headers)
        elif route == "bytes":
            data = pattern(int(arg))
            mode = query.get("mode", ["length"])[0]
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if mode == "chunked":
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for i in range(0, len(data), 1000):
                    piece = data[i:i + 1000]
                    self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
                self.wfile.write(b"0\r\n\r\n")
            elif mode == "close":
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(data)
                self.close_connection = True
            else:
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
        elif route == "slow":
            time.sleep(int(arg) / 1000.0)
            self.send_simple(200, b"slow")
        elif route == "stream":
            # Sends its bytes in pieces with pauses, so that a transfer can be aborted midway.
            total = int(arg)
            self.send_response(200)
            self.send_header("Content-Length", str(total))
            self.end_headers()
            sent = 0
            try:
                while sent < total:
                    piece = min(1000, total - sent)
                    self.wfile.write(pattern(piece))
                    self.wfile.flush()
                    sent += piece
                    time.sleep(0.02)
            except OSError:
                pass
        elif route == "echo":
            reply = {
                "method": self.command,
                "headers": [[k, v] for k, v in self.headers.items()],
                "body": body.decode("latin-1"),
            }
            self.send_simple(200, json.dumps(reply).encode(), [("Content-Type", "application/json")])
        elif route == "redirect":
            n = int(arg)
            if n <= 0:
                self.send_simple(200, b"end of chain")
            else:
                self.send_simple(302, b"", [("Location", "%s/redirect/%d" % (self.base_url(), n - 1))])
        elif route == "lowerlocation":
            self.send_simple(302, b"", [("location", self.base_url() + "/bytes/10")])
        elif route == "nolocation":
            self.send_simple(302, b"")
        elif route == "etag":
            if self.headers.get("If-None-Match") == '"v1"':
                self.send_response(304)
                self.send_header("ETag", '"v1"')
                self.end_headers()
            else:
                self.send_simple(200, b"tagged", [("ETag", '"v1"')])
        elif route == "archive":
            if "truncate" in query:
                # Only the first N bytes, announced as the whole body.
                body = archive_bytes[:int(query["truncate"][0])]
                self.send_simple(200, body, [("Content-Type", "application/octet-stream")])
            elif "cut" in query:
                # The whole length announced, the connection closed after N bytes.
                self.send_response(200)
                self.send_header("Content-Length", str(len(archive_bytes)))
                self.end_headers()
                self.wfile.write(archive_bytes[:int(query["cut"][0])])
                self.wfile.flush()
                self.close_connection = True
            else:
                self.send_simple(200, archive_bytes, [("Content-Type", "application/octet-stream")])
        else:
            self.send_simple(404, b"not found")

    do_GET = handle_any
    do_POST = handle_any
    do_PUT = handle_any
    do_HEAD = handle_any
    do_DELETE = handle_any
    do_PATCH = handle_any


def main():
    global archive_bytes, files_root, request_log
    args = sys.argv[1:]
    tls = None
    while args:
        if args[0] == "--tls":
            tls = (args[1], args[2])
            args = args[3:]
        elif args[0] == "--archive":
            with open(args[1], "rb") as f:
                archive_bytes = f.read()
            args = args[2:]
        elif args[0] == "--root":
            files_root = args[1]
            args = args[2:]
        elif args[0] == "--log":
            request_log = args[1]
            args = args[2:]
        else:
            sys.exit("unknown argument " + args[0])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(tls[0], tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)

    def watchdog():
        while True:
            time.sleep(1.0)
            if time.monotonic() - last_activity > IDLE_LIMIT or os.getppid() == 1:
                os._exit(0)

    threading.Thread(target=watchdog, daemon=True).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
