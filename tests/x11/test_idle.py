"""The program as its own idle start on X11 (--idle, the server's MIT-SCREEN-SAVER idle time):
no scene while the session is used, the scene over the root once it is idle, gone at the first
input and back at the next idle period; the ending signals end it in every phase. And one scene
per display: a second program that would cover the same display ends at once with 0, while one
given a window is not held back."""

import os
import signal
import subprocess
import sys
import time

import x11bench
from x11bench import Process, TestWindow, X11TestCase, Xvfb, alive, wait_until

FILL = (0x12, 0x56, 0x9A)
SCENE = ["--background", "fill", "--fill-color", "#12569A", "--seed", "11"]
IDLE = "2"  # seconds


class ServerProcess:
    """An X server the test started itself, stopped by its pid."""

    def __init__(self, proc):
        self.proc = proc

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=30)


class IdleTest(X11TestCase):

    def setUp(self):
        super().setUp()
        self.xvfb = self.own(Xvfb(directory=self.directory))
        self.runtime = os.path.join(self.directory, "run")
        os.mkdir(self.runtime, 0o700)

    def start(self, args, name="program"):
        env = {"HOME": self.directory, "DISPLAY": self.xvfb.display, "PATH": os.environ["PATH"],
               "XDG_RUNTIME_DIR": self.runtime}
        return self.own(Process([x11bench.program()] + args + SCENE, env, self.directory, name))

    def covered(self, window="root"):
        """The share of the window in the scene's fill colour."""
        shot = self.xvfb.screenshot(os.path.join(self.directory, "shot.png"), window)
        histogram = x11bench.colour_histogram(shot)
        return histogram.get(FILL, 0) / sum(histogram.values())

    def move_pointer(self, x):
        subprocess.run(["xdotool", "mousemove", str(x), "10"], env=self.xvfb.env(), check=True,
                       timeout=30)

    def waiting(self, program):
        """The program's main thread waits in poll (for the idle time, or the beat)."""
        try:
            with open("/proc/%d/wchan" % program.pid) as f:
                return f.read().strip() == "do_sys_poll"
        except OSError:
            return False

    def assert_ends_at_once(self, program, signum):
        program.proc.send_signal(signum)
        began = time.monotonic()
        self.assertEqual(program.wait(timeout=30), -signum, program.stderr())
        self.assertLess(time.monotonic() - began, 1.0)
        self.assertEqual(program.stderr(), "")

    def test_the_scene_comes_when_idle_goes_at_input_and_comes_again(self):
        program = self.start(["--idle", IDLE])
        # Input for longer than the idle time keeps the scene away.
        used_until = time.monotonic() + 2 * float(IDLE)
        x = 0
        while time.monotonic() < used_until:
            x = (x + 7) % 500
            self.move_pointer(x)
            self.assertLess(self.covered(), 0.1, "a scene while the session is used")
        wait_until(lambda: self.covered() > 0.5, 30, "the scene after the idle time")
        self.move_pointer(600)
        wait_until(lambda: self.covered() < 0.1, 30, "the scene gone at the input")
        self.assertTrue(alive(program.pid), program.stderr())
        wait_until(lambda: self.covered() > 0.5, 30, "the scene after the next idle period")
        self.assert_ends_at_once(program, signal.SIGTERM)

    def test_a_signal_ends_it_while_it_waits(self):
        for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=signum.name):
                program = self.start(["--idle", "600"])
                wait_until(lambda: self.waiting(program), 30, "the program waiting")
                self.assert_ends_at_once(program, signum)

    def test_a_display_that_tells_no_idle_time_is_told_in_one_line(self):
        proc, display = x11bench.start_xvfb(640, 480, subprocess.DEVNULL,
                                            ["-extension", "MIT-SCREEN-SAVER"])
        self.own(ServerProcess(proc))
        self.assertIsNotNone(display)
        for shown, name in (("without the extension", display), ("not there", ":9999")):
            with self.subTest(display=shown):
                env = {"HOME": self.directory, "DISPLAY": name, "PATH": os.environ["PATH"]}
                program = self.own(Process([x11bench.program(), "--idle", IDLE], env,
                                           self.directory))
                self.assertEqual(program.wait(timeout=30), 1)
                self.assertEqual(len(program.stderr().splitlines()), 1, program.stderr())
                if name == display:
                    self.assertIn("MIT-SCREEN-SAVER", program.stderr())

    def test_one_scene_covers_a_display(self):
        first = self.start(["--root"], "first")
        wait_until(lambda: self.covered() > 0.5, 30, "the first scene")
        for args in (["--root"], ["--idle", IDLE], ["-root", "--display", self.xvfb.display + ".0"]):
            with self.subTest(args=args):
                second = self.start(args, "second")
                self.assertEqual(second.wait(timeout=10), 0, second.stderr())
                self.assertEqual(second.stderr(), "")
        window = self.own(TestWindow(self.xvfb.display, 320, 200))
        given = self.start(["--window-id", hex(window.id)], "given")
        wait_until(lambda: self.covered(hex(window.id)) > 0.5, 30, "the scene in the window given")
        self.assertTrue(alive(first.pid), first.stderr())
        self.assert_ends_at_once(given, signal.SIGTERM)
        self.assert_ends_at_once(first, signal.SIGTERM)
        # Once the first has gone, the display is free again.
        again = self.start(["--root"], "again")
        wait_until(lambda: self.waiting(again) and self.covered() > 0.5, 30, "a scene again")
        self.assert_ends_at_once(again, signal.SIGTERM)


if __name__ == "__main__":
    sys.exit(x11bench.main())
