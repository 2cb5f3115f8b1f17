"""How the program ends: by a signal during set-up or during frames, killed outright, or with its
window destroyed under it. Each ends with exit code 0, no core, at most one line on stderr and
no shared-memory segment left behind."""

import errno
import os
import signal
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

    def test_sigterm_during_set_up_ends_it_while_the_set_up_still_waits(self):
        # The tile is read while the ground is built, the first step of the set-up. A named pipe
        # holds the program there for as long as the test keeps the pipe's other end open.
        xvfb = self.own(Xvfb(directory=self.directory))
        pipe = os.path.join(self.directory, "tile.bmp")
        os.mkfifo(pipe)
        before = xvfb.screenshot(os.path.join(self.directory, "before.png"))
        program = self.start(xvfb, ["--root"], ["--background", "picture", "--picture", pipe])

        def reader_waiting():
            try:
                return os.open(pipe, os.O_WRONLY | os.O_NONBLOCK)
            except OSError as error:
                if error.errno != errno.ENXIO:
                    raise
                return None
        writer = wait_until(reader_waiting, 30, "the program to open the tile")
        try:
            program.proc.send_signal(signal.SIGTERM)
            began = time.monotonic()
            wait_until(lambda: not alive(program.pid), 5, "the program to end")
            self.assertLess(time.monotonic() - began, 1.0)
            self.assert_ended_cleanly(program)
        finally:
            os.close(writer)
        shot = xvfb.screenshot(os.path.join(self.directory, "after.png"))
        self.assertTrue(x11bench.same_pictures(before, shot), "a frame came before the set-up")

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
