"""How the program ends: by a signal at any moment of its life (during frames, while a settings
file or a display keeps it waiting), killed outright, or with its window destroyed under it. A
signal ends it at once and it dies of that signal, as the daemon expects of its display
programs; every end leaves no core and no shared-memory segment behind, and a wait on something
outside has a bound."""

import os
import signal
import subprocess
import sys
import time

import x11bench
from x11bench import (DisplayProxy, MuteServer, Process, TestWindow, X11TestCase, Xvfb, alive, shm_segments,
                      waiting_on_a_pipe, wait_until, window_of_class)

FILL = (0x12, 0x56, 0x9A)
SCENE = ["--background", "fill", "--fill-color", "#12569A", "--seed", "11"]
ENDING_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)


class EndingTest(X11TestCase):

    def start(self, display, where, extra=(), env=None, launcher=()):
        env = dict({"HOME": self.directory, "DISPLAY": display, "PATH": os.environ["PATH"]},
                   **(env or {}))
        return self.own(Process(list(launcher) + [x11bench.program()] + where + SCENE +
                                list(extra), env, self.directory))

    def wait_for_frames(self, xvfb, window="root"):
        def scene_shown():
            shot = xvfb.screenshot(os.path.join(self.directory, "shot.png"), window)
            histogram = x11bench.colour_histogram(shot)
            return histogram.get(FILL, 0) > sum(histogram.values()) // 2
        wait_until(scene_shown, 30, "the scene on screen")

    def assert_ends_at_once(self, program, signum, max_lines=0):
        """Sends the signal: the program is gone within a second, dead of that signal."""
        program.proc.send_signal(signum)
        began = time.monotonic()
        wait_until(lambda: not alive(program.pid), 5, "the program to end")
        self.assertLess(time.monotonic() - began, 1.0)
        self.assert_ended_cleanly(program, -signum, max_lines)

    def assert_ended_cleanly(self, program, code, max_lines=0):
        self.assertEqual(program.wait(timeout=30), code, program.stderr())
        self.assertFalse(os.path.exists(os.path.join(self.directory, "core")))
        self.assertLessEqual(len(program.stderr().splitlines()), max_lines, program.stderr())
        wait_until(lambda: not shm_segments(program.pid), 10, "no segment of the program left")

    def test_a_signal_during_frames_ends_it_at_once_and_it_dies_of_it(self):
        xvfb = self.own(Xvfb(directory=self.directory))
        window = self.own(TestWindow(xvfb.display, 640, 480))
        places = [("the root", ["--root"], "root"),
                  ("a window passed", ["--window-id", hex(window.id)], hex(window.id))]
        for what, where, shown in places:
            for signum in ENDING_SIGNALS:
                with self.subTest(where=what, signal=signum.name):
                    program = self.start(xvfb.display, where)
                    self.wait_for_frames(xvfb, shown)
                    self.assertTrue(shm_segments(program.pid), "no shared segment in use")
                    self.assert_ends_at_once(program, signum)

    def test_under_nohup_sighup_is_left_ignored_and_sigterm_still_ends_it(self):
        # Both pending at once, SIGHUP would be taken first: dying of SIGTERM shows it was not.
        xvfb = self.own(Xvfb(directory=self.directory))
        program = self.start(xvfb.display, ["--root"], launcher=["nohup"])
        self.wait_for_frames(xvfb)
        program.proc.send_signal(signal.SIGHUP)
        self.assertTrue(alive(program.pid), program.stderr())
        self.assert_ends_at_once(program, signal.SIGTERM)

    def test_a_settings_file_that_is_a_pipe_holds_nothing_back(self):
        # Nobody writes the pipe: the program either waits on it (a signal ends that wait at
        # once; left alone, it gives the file up) or refuses it at once; either way one line
        # names the file and the scene runs with the defaults under the options.
        xvfb = self.own(Xvfb(directory=self.directory))
        pipe = os.path.join(self.directory, ".config", "vedadazeraz", "settings.ini")
        os.makedirs(os.path.dirname(pipe))
        os.mkfifo(pipe)
        for signum in ENDING_SIGNALS:
            with self.subTest(signal=signum.name):
                began = time.monotonic()
                program = self.start(xvfb.display, ["--root"])
                wait_until(lambda: waiting_on_a_pipe(program.pid) or program.stderr(), 30,
                           "the program to wait on the settings file or to refuse it")
                self.assertLess(time.monotonic() - began, 5.0, "the wait was given up first")
                self.assert_ends_at_once(program, signum, max_lines=1)
        with self.subTest("left alone"):
            program = self.start(xvfb.display, ["--root"])
            self.wait_for_frames(xvfb)
            lines = program.stderr().splitlines()
            self.assertEqual(len(lines), 1, lines)
            self.assertIn("settings.ini", lines[0])
            self.assert_ends_at_once(program, signal.SIGTERM, max_lines=1)

    def test_a_display_that_never_answers_is_given_up_and_a_signal_ends_the_wait(self):
        for kind in ("unix", "tcp"):
            with self.subTest(display=kind, ended="by SIGTERM"):
                server, display = MuteServer.display(kind)
                self.own(server)
                program = self.start(display, ["--root"])
                wait_until(server.connected, 30, "the program to connect")
                self.assert_ends_at_once(program, signal.SIGTERM)
        with self.subTest(display="unix", ended="given up"):
            server, display = MuteServer.display("unix")
            self.own(server)
            program = self.start(display, ["--root"])
            wait_until(server.connected, 30, "the program to connect")
            self.assertEqual(program.wait(timeout=60), 1, program.stderr())
            lines = program.stderr().splitlines()
            self.assertEqual(len(lines), 1, lines)
            self.assertIn("the display \"%s\" does not answer" % display, lines[0])

    def test_a_display_that_stops_answering_is_given_up_and_a_signal_ends_the_wait(self):
        xvfb = self.own(Xvfb(directory=self.directory))
        for ended in ("by SIGTERM", "given up"):
            with self.subTest(ended=ended):
                proxy = self.own(DisplayProxy(xvfb.display))
                program = self.start(proxy.display, ["--root"])
                self.wait_for_frames(xvfb)
                proxy.mute()
                muted = time.monotonic()
                if ended == "by SIGTERM":
                    program.proc.send_signal(signal.SIGTERM)
                    self.assertEqual(program.wait(timeout=30), -signal.SIGTERM, program.stderr())
                    self.assertLess(time.monotonic() - muted, 1.0)
                    self.assertEqual(program.stderr(), "")
                else:
                    self.assertEqual(program.wait(timeout=60), 1, program.stderr())
                    self.assertGreater(time.monotonic() - muted, 5.0)
                    lines = program.stderr().splitlines()
                    self.assertEqual(len(lines), 1, lines)
                    self.assertIn("the display does not answer any more", lines[0])
                # The server holds the segment for as long as the connection it sees is open.
                proxy.stop()
                wait_until(lambda: not shm_segments(program.pid), 10, "no segment left")

    def test_sigkill_leaves_no_segment(self):
        xvfb = self.own(Xvfb(directory=self.directory))
        program = self.start(xvfb.display, ["--root"])
        self.wait_for_frames(xvfb)
        segments = shm_segments(program.pid)
        self.assertTrue(segments, "no shared segment in use")
        program.proc.send_signal(signal.SIGKILL)
        self.assertEqual(program.wait(), -signal.SIGKILL)
        wait_until(lambda: not shm_segments(program.pid), 10, "segments %s to go" % segments)

    def test_q_escape_and_ctrl_c_in_its_own_window_end_it_without_a_line(self):
        xvfb = self.own(Xvfb(directory=self.directory))
        for key in ("q", "Escape", "ctrl+c"):
            with self.subTest(key=key):
                program = self.start(xvfb.display, ["--geometry", "320x240"],
                                     ["--no-show-trees", "--no-show-clouds"])
                wait_until(lambda: window_of_class(xvfb, "vedadazeraz") is not None, 30,
                           "the program's window")
                window = window_of_class(xvfb, "vedadazeraz")
                self.wait_for_frames(xvfb, hex(window))
                subprocess.run(["xdotool", "windowfocus", "--sync", str(window), "key", key],
                               env=xvfb.env(), check=True, timeout=60)
                self.assert_ended_cleanly(program, 0)

    def test_its_window_destroyed_ends_it_without_a_line(self):
        # As the settings program does to its preview at every switch.
        xvfb = self.own(Xvfb(directory=self.directory))
        window = self.own(TestWindow(xvfb.display, 640, 480))
        program = self.start(xvfb.display, ["--window-id", hex(window.id)])
        self.wait_for_frames(xvfb, hex(window.id))
        window.destroy()
        self.assert_ended_cleanly(program, 0)


if __name__ == "__main__":
    sys.exit(x11bench.main())
