#!/usr/bin/env python3
"""A PulseAudio server of a test's own: started in user mode in a private
HOME and runtime folder (both mode 700), with the native protocol (without it
every client is refused) and one null sink, whose monitor records what is
played into it. The test's processes reach it through ALSA's default device
(the pulse plug-in routes it there while the server runs); client autospawn is
off, so a killed server stays dead. Every wait is bounded.

As a module: `with PulseServer() as server:` gives `server.env` for the
programs under test, `server.record(path)` (parec on the sink's monitor,
returned once the server lists it as a source output),
`server.wait_recorded(path, seconds)` (until the file holds that much of the
monitor), `server.kill()`.

As a program, it runs a command against its own server:
  pulse_server.py COMMAND [ARGUMENTS...]
with ORVEL_TEST_PULSE_SINK and ORVEL_TEST_PULSE_PID set for the command (the
sink's name and the server's process). Exits 77 (a skip) when PulseAudio's
programs are not installed.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SINK = "orvel_test_sink"
RATE = 48000
CHANNELS = 2
SKIP = 77
PROGRAMS = ("pulseaudio", "pactl", "parec")


def available():
    return all(shutil.which(program) for program in PROGRAMS)


def wait_until(condition, seconds, step=0.05):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return condition()


class PulseServer:
    def __init__(self, sink=SINK):
        self.sink = sink
        self.scratch = None
        self.server = None
        self.recorders = []
        self.env = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exception):
        self.stop()

    def start(self):
        self.scratch = tempfile.mkdtemp(prefix="orvel-pulse-")
        home = os.path.join(self.scratch, "home")
        runtime = os.path.join(self.scratch, "runtime")
        for folder in (home, runtime):
            os.mkdir(folder, 0o700)
            os.chmod(folder, 0o700)
        config = os.path.join(home, ".config", "pulse")
        os.makedirs(config, 0o700)
        client_config = os.path.join(config, "client.conf")
        with open(client_config, "w") as client:
            client.write("autospawn = no\n")
        env = dict(os.environ)
        for name in ("PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(name, None)
        env["HOME"] = home
        env["XDG_RUNTIME_DIR"] = runtime
        env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
        # Also for a client given a home of its own.
        env["PULSE_CLIENTCONFIG"] = client_config
        self.env = env
        self.log = open(os.path.join(self.scratch, "pulseaudio.log"), "w")
        self.server = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
             "--load=module-native-protocol-unix",
             "--load=module-null-sink sink_name=%s rate=%d channels=%d" % (self.sink, RATE, CHANNELS)],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        if not wait_until(lambda: self.server.poll() is not None or self.answers(), 15):
            raise RuntimeError("the PulseAudio server did not answer within 15 s:\n" + self.server_log())
        if self.server.poll() is not None:
            raise RuntimeError("the PulseAudio server ended with status %d:\n%s" % (self.server.returncode, self.server_log()))

    def answers(self):
        return subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=10).returncode == 0

    def server_log(self):
        self.log.flush()
        with open(self.log.name) as f:
            return f.read()

    def source_outputs(self):
        result = subprocess.run(["pactl", "list", "short", "source-outputs"], env=self.env, capture_output=True,
                                text=True, timeout=10)
        return [line for line in result.stdout.splitlines() if line.strip()]

    def record(self, path):
        """parec on the sink's monitor into path (raw 16-bit stereo at 48 kHz),
        returned once the server lists it: the monitor keeps nothing played
        before a recorder connects. It asks for 50 ms of latency: by default
        the server hands a recorder about two seconds at a time, and what it
        still holds when the recorder stops never reaches the file."""
        before = len(self.source_outputs())
        recorder = subprocess.Popen(
            ["parec", "--device=%s.monitor" % self.sink, "--format=s16le", "--rate=%d" % RATE,
             "--channels=%d" % CHANNELS, "--raw", "--latency-msec=50", path],
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.recorders.append(recorder)
        if not wait_until(lambda: recorder.poll() is not None or len(self.source_outputs()) > before, 10):
            raise RuntimeError("parec did not show up among the server's source outputs within 10 s")
        if recorder.poll() is not None:
            raise RuntimeError("parec ended at once: " + recorder.stderr.read().decode(errors="replace"))
        return recorder

    def wait_recorded(self, path, seconds, limit=30):
        """Waits (at most limit seconds) until path holds seconds of the
        monitor: a recording started at t holds what was played up to
        t + seconds once it does (the monitor runs on in silence, and its
        lag grows on a busy machine). False when it did not within limit."""
        wanted = int(seconds * RATE) * CHANNELS * 2
        return wait_until(lambda: os.path.exists(path) and os.path.getsize(path) >= wanted, limit)

    def stop_recording(self, recorder):
        if recorder.poll() is None:
            recorder.send_signal(signal.SIGINT)
            try:
                recorder.wait(10)
            except subprocess.TimeoutExpired:
                recorder.kill()
                recorder.wait()

    def kill(self):
        """Ends the server at once, as a crash would."""
        if self.server and self.server.poll() is None:
            self.server.kill()
            self.server.wait()

    def stop(self):
        for recorder in self.recorders:
            self.stop_recording(recorder)
        if self.server and self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
        if self.scratch:
            self.log.close()
            shutil.rmtree(self.scratch, ignore_errors=True)
            self.scratch = None


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    if not available():
        print("skipped: PulseAudio's programs (%s) are not installed" % ", ".join(PROGRAMS))
        return SKIP
    with PulseServer() as server:
        env = dict(server.env)
        env["ORVEL_TEST_PULSE_SINK"] = server.sink
        env["ORVEL_TEST_PULSE_PID"] = str(server.server.pid)
        env.pop("ORVEL_AUDIO_OUTPUT", None)
        env.pop("ORVEL_AUDIO_INPUT", None)
        try:
            status = subprocess.run(sys.argv[1:], env=env, timeout=600).returncode
        except subprocess.TimeoutExpired:
            print("FAIL: %s did not end within 600 s" % sys.argv[1])
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
