#!/usr/bin/env python3
"""The scene checks' report check (sample_run.check_reports) on small runs
written here as the player and the driver leave them: a log whose script
lines name no source file, and the driver's record of each message's type.
A script's own error, assertion or exception fails its scene unless the
scene's check expects it; its plain lines and warnings do not; an engine
report that names its file is listed once; a message in another scene's part
of a tour's log is that scene's; a run whose driver started but left no
record, or a record line without a type, is a problem."""

import os
import shutil
import subprocess
import sys
import tempfile
import types
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sample_run  # noqa: E402

ERROR, ASSERT, WARNING, LOG, EXCEPTION = 0, 1, 2, 3, 4


class Run:
    """A run's two files: the log as the player writes it (each message, its
    stack trace, a line holding a space, the line naming the source file
    that logged it, empty for what scripts log, then an empty line) and the
    driver's message record."""

    def __init__(self):
        self.log = []
        self.record = []

    def message(self, kind, text, source="", stack=()):
        self.log += text.split("\n") + list(stack) + [" ", "(Filename: %s Line: %d)" % (source, 12 if source else 0), ""]
        self.record.append("%d\t%s" % (kind, text.replace("\n", " / ")))
        return self

    def scene(self, name, *messages):
        """The messages of a scene the driver plays, and its end line."""
        self.message(LOG, 'Playing scene 1 "%s"' % name)
        for kind, text in messages:
            self.message(kind, text)
        return self.message(LOG, 'Scene "%s" ended after 5 frames in 0.1000 s: 50.0 frames per second' % name)

    def lines(self, folder, record=True):
        log = os.path.join(folder, "player-0.log")
        messages = os.path.join(folder, "player-0.messages")
        with open(log, "w") as f:
            f.write("\n".join(self.log) + "\n")
        if record:
            with open(messages, "w") as f:
                f.write("\n".join(self.record) + "\n")
        return sample_run.read_run(log, messages)


def started():
    return Run().message(LOG, 'Sample started: product "Sample Game", scene "Main"')


def check(expected=()):
    return types.SimpleNamespace(EXPECTED_REPORTS=expected)


class ScriptMessageTypes(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="orvel-sample-run-test-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def problems(self, run, scene="Physics", expected=(), record=True):
        return sample_run.check_reports(check(expected), run.lines(self.folder, record), scene)

    def test_a_scripts_own_errors_assertions_and_exceptions_fail_its_scene(self):
        gate = "Physics: the gate finds no box to shove"
        for kind, name in ((ERROR, "error"), (ASSERT, "assertion"), (EXCEPTION, "exception")):
            with self.subTest(name):
                run = started().scene("Physics", (LOG, "Physics: boxes 5"), (kind, gate))
                self.assertEqual(["an unexpected %s logged: %s" % (name, gate)], self.problems(run))

    def test_the_same_text_as_a_plain_line_or_a_warning_passes(self):
        for kind in (LOG, WARNING):
            with self.subTest(kind):
                run = started().scene("Physics", (kind, "Physics: the gate finds no box to shove"))
                self.assertEqual([], self.problems(run))

    def test_an_error_the_check_names_passes_and_others_still_fail(self):
        run = started().scene("Physics", (ERROR, "Physics: a box named \"Box 9\" has no place in the stack"),
                              (ERROR, "Physics: the gate finds no box to shove"))
        self.assertEqual(["an unexpected error logged: Physics: the gate finds no box to shove"],
                         self.problems(run, expected=("has no place in the stack",)))

    def test_an_error_of_several_lines_is_matched_on_its_whole_text(self):
        run = started().scene("Physics", (ERROR, "Physics: first line\nsecond line names the cause"))
        self.assertEqual(["an unexpected error logged: Physics: first line / second line names the cause"],
                         self.problems(run))
        self.assertEqual([], self.problems(run, expected=("second line names the cause",)))

    def test_an_engine_report_that_names_its_file_is_listed_once(self):
        run = started().message(LOG, 'Playing scene 1 "Physics"')
        run.message(ERROR, "Rigidbody is broken\nmore about it", source="Runtime/Physics/Rigidbody.cpp")
        run.message(EXCEPTION, "NullReferenceException: no gate", source="Scripts/Physics/PhysicsGate.cs",
                    stack=["PhysicsGate.Update ()"])
        run.message(LOG, 'Scene "Physics" ended after 5 frames in 0.1000 s: 50.0 frames per second')
        self.assertEqual(["an unexpected report from Runtime/Physics/Rigidbody.cpp: Rigidbody is broken / more about it",
                          "an unexpected report from Scripts/Physics/PhysicsGate.cs: "
                          "NullReferenceException: no gate / PhysicsGate.Update ()"],
                         self.problems(run))
        self.assertEqual([], self.problems(run, expected=("Rigidbody is broken", "no gate")))

    def test_each_scene_of_a_tour_answers_for_its_own_messages(self):
        run = started().scene("Main", (LOG, "Frame 60")).scene("Physics", (LOG, "Physics: boxes 5"))
        run.scene("Audio", (ERROR, "Audio: no mixer group"))
        self.assertEqual([], self.problems(run, scene="Main"))
        self.assertEqual([], self.problems(run, scene="Physics"))
        self.assertEqual(["an unexpected error logged: Audio: no mixer group"], self.problems(run, scene="Audio"))

    def test_a_run_whose_driver_started_but_left_no_record_is_a_problem(self):
        run = started().scene("Physics", (LOG, "Physics: boxes 5"))
        self.assertEqual(["the driver started but left no record of the message types"],
                         self.problems(run, record=False))
        # A player that never reached the driver leaves nothing to hold against it here.
        self.assertEqual([], self.problems(Run().message(ERROR, "Data folder not found", source="x.cpp"),
                                           expected=("Data folder not found",), record=False))

    def test_a_record_line_without_a_type_is_a_problem(self):
        run = started().scene("Physics", (LOG, "Physics: boxes 5"))
        run.record.insert(2, "broken line")
        run.record.insert(3, "x\tnot a number")
        self.assertEqual(["a line of the message record without a type: broken line",
                          "a line of the message record without a type: x\tnot a number"], self.problems(run))

    def test_plain_lists_of_lines_are_checked_on_their_reports_alone(self):
        lines = ["Physics: the gate finds no box to shove", "(Filename:  Line: 0)", "",
                 "Rigidbody is broken", "(Filename: Runtime/Physics/Rigidbody.cpp Line: 3)"]
        self.assertEqual(["an unexpected report from Runtime/Physics/Rigidbody.cpp: Rigidbody is broken"],
                         sample_run.check_reports(check(), lines, "Physics"))



HERE = os.path.dirname(os.path.abspath(__file__))


class CasesOfTheirOwn(unittest.TestCase):
    """The cases that play the scenes "Audio" (player-audio.sh) and
    "Network" (player-network.sh) by themselves run each run's files through
    the same report check: check-reports.py and check_network.py."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="orvel-sample-run-test-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def write(self, run, name):
        """The run's log and its record ("player.messages") in a folder of their own."""
        folder = os.path.join(self.folder, name)
        os.makedirs(folder)
        with open(os.path.join(folder, "player.log"), "w") as f:
            f.write("\n".join(run.log) + "\n")
        with open(os.path.join(folder, "player.messages"), "w") as f:
            f.write("\n".join(run.record) + "\n")
        return os.path.join(folder, "player.log"), os.path.join(folder, "player.messages")

    def audio(self, run, name, *expected):
        log, record = self.write(run, name)
        result = subprocess.run([sys.executable, os.path.join(HERE, "check-reports.py"), "Audio", log, record] +
                                list(expected), capture_output=True, text=True)
        return result.returncode, result.stdout

    def test_an_audio_scripts_error_fails_the_mix_case_and_its_expected_reports_do_not(self):
        clean = started().scene("Audio", (LOG, "Audio: transition at frame 60"))
        clean.message(ERROR, "Exposed name does not exist: Nope", source="Runtime/Audio/mixer/AudioMixer.cpp")
        self.assertEqual((0, ""), self.audio(clean, "clean"))
        broken = started().scene("Audio", (LOG, "Audio: transition at frame 60"), (ERROR, "Audio: no clip to play"))
        self.assertEqual((1, "FAIL: Audio: an unexpected error logged: Audio: no clip to play\n"),
                         self.audio(broken, "broken"))
        self.assertEqual((0, ""), self.audio(broken, "given", "no clip to play"))

    def test_a_network_scripts_error_fails_the_pair_case(self):
        server = started().scene("Network", (LOG, "Network: server ready"))
        server.message(WARNING, "Warning: wrong connectionId in received user packet", source="QNETLog.cpp")
        client = started().scene("Network", (LOG, "Network: failed to connect 23"),
                                 (ERROR, "Network: the host list is empty"))
        server_log, _ = self.write(server, "server")
        client_log, _ = self.write(client, "client")
        result = subprocess.run([sys.executable, os.path.join(HERE, "Scenes", "check_network.py"), server_log,
                                 client_log], capture_output=True, text=True)
        self.assertEqual(1, result.returncode)
        unexpected = [line for line in result.stdout.splitlines() if "unexpected" in line]
        self.assertEqual(["FAIL: client: an unexpected error logged: Network: the host list is empty"], unexpected)


if __name__ == "__main__":
    unittest.main()
