"""How the program ends: by a signal during set-up or during frames, killed outright, or with its
window destroyed under it. Each ends with exit code 0, no core, at most one line on stderr and
no shared-memory segment left behind."""

import os
import signal
import socket
import sys
import time

import x11bench
from x11bench import Process, TestWindow, X11TestCase, Xvfb, alive, shm_segments, wait_until

FILL = (0x12, 0x56, 0x9A)
SCENE = ["--background", "fill", "--fill-color", "#12569A", "--seed", "11"]


class EndingTest(X11TestCase):

    def start(self, xvfb, where, extra=(), env=None):
        env = dict({"HOME": self.directory, "DISPLAY": xvfb.display, "PATH": os.environ["PATH"]},
                   **(env or {}))
        return self.own(Process([x11bench.program()] + where + SCENE + list(extra), env,
                                self.directory))

    def wait_for_frames(self, xvfb, window="root"):
        def scene_shown():
            shot = xvfb.screenshot(os.path.join(self.directory, "shot.png"), window)
            histogram = x11bench.colour_histogram(shot)
            return histogram.get(FILL, 0) > sum(histogram.values()) // 2
        wait_until(scene_shown, 30, "the scene on screen")

    def assert_ended_cleanly(self, program, max_lines=0):
        code = program.wait(timeout=30)
        self.assertEqual(code, 0, program.stderr())
        self.assertFalse(os.path.exists(os.path.join(self.directory, "core")))
        self.assertLessEqual(len(program.stderr().splitlines()), max_lines, program.stderr())
        wait_until(lambda: not shm_segments(program.pid), 10, "no segment of the program left")

    def test_a_signal_during_frames_ends_it_at_once(self):
        xvfb = self.own(Xvfb(directory=self.directory))
        for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=signum.name):
                program = self.start(xvfb, ["--root"])
                self.wait_for_frames(xvfb)
                self.assertTrue(shm_segments(program.pid), "no shared segment in use")
                program.proc.send_signal(signum)
                began = time.monotonic()
                wait_until(lambda: not alive(program.pid), 5, "the program to end")
                self.assertLess(time.monotonic() - began, 1.0)
                self.assert_ended_cleanly(program)

    def test_sigterm_during_set_up_ends_it_before_any_frame(self):
        # The music start is the last step of the set-up. A sound server that takes the
        # connection and never answers holds the program there for as long as the test likes.
        xvfb = self.own(Xvfb(directory=self.directory))
        settings = os.path.join(self.directory, ".config", "vedadazeraz", "settings.ini")
        os.makedirs(os.path.dirname(settings))
        midi = os.path.join(self.directory, "note.mid")
        with open(midi, "wb") as f:
            f.write(x11bench.one_note_midi())
        with open(settings, "w") as f:
            f.write("[VedadaZeraz]\nMusic=1\nLMusic=%s\n" % midi)
        server = socket.socket(socket.AF_UNIX)
        self.addCleanup(server.close)
        server.bind(os.path.join(self.directory, "pulse"))
        server.listen(1)
        server.settimeout(30)
        program = self.start(xvfb, ["--root"], env={"PULSE_SERVER": "unix:" + server.getsockname()})
        connection, _ = server.accept()
        self.addCleanup(connection.close)
        shot = xvfb.screenshot(os.path.join(self.directory, "setup.png"))
        self.assertEqual(x11bench.colour_histogram(shot).get(FILL, 0), 0, "a frame came first")
        program.proc.send_signal(signal.SIGTERM)
        began = time.monotonic()
        wait_until(lambda: not alive(program.pid), 5, "the program to end")
        self.assertLess(time.monotonic() - began, 1.0)
        self.assert_ended_cleanly(program)

    def test_sigkill_leaves_no_segment(self):
        xvfb = self.own(Xvfb(directory=self.directory))
        program = self.start(xvfb, ["--root"])
        self.wait_for_frames(xvfb)
        segments = shm_segments(program.pid)
        self.assertTrue(segments, "no shared segment in use")
        program.proc.send_signal(signal.SIGKILL)
        self.assertEqual(program.wait(), -signal.SIGKILL)
        wait_until(lambda: not shm_segments(program.pid), 10, "segments %s to go" % segments)

    def test_its_window_destroyed_ends_it(self):
        xvfb = self.own(Xvfb(directory=self.directory))
        window = self.own(TestWindow(xvfb.display, 640, 480))
        program = self.start(xvfb, ["--window-id", hex(window.id)])
        self.wait_for_frames(xvfb, hex(window.id))
        window.destroy()
        self.assert_ended_cleanly(program, max_lines=1)


if __name__ == "__main__":
    sys.exit(x11bench.main())
