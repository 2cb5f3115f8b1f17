"""The program run by the real XScreenSaver daemon: started on the daemon's window by -activate,
ended by -deactivate with SIGTERM, cleanly and at once."""

import os
import signal
import sys
import time

import x11bench
from x11bench import Daemon, TestWindow, X11TestCase, Xvfb, alive, shm_segments, wait_until

FILL = (0x12, 0x56, 0x9A)
ARGUMENTS = ["--root", "--background", "fill", "--fill-color", "#12569A", "--seed", "7"]


class DaemonTest(X11TestCase):

    def start_daemon(self, arguments=ARGUMENTS, settings=None, desktop=None):
        self.xvfb = self.own(Xvfb(directory=self.directory))
        if desktop is not None:
            self.own(TestWindow(self.xvfb.display, self.xvfb.width, self.xvfb.height,
                                background=desktop))
        self.daemon = self.own(Daemon(self.xvfb, arguments, self.directory, settings))
        self.daemon.command("-activate")
        pid = wait_until(self.daemon.program_pid, 30, "the daemon to start the program")
        return pid

    def screen(self, name):
        return self.xvfb.screenshot(os.path.join(self.directory, name + ".png"))

    def test_activate_shows_the_scene_and_deactivate_ends_it_at_once(self):
        pid = self.start_daemon()
        self.assertTrue(alive(pid), self.daemon.log())

        # The scene on the daemon's window: mostly the fill colour, and moving.
        def scene_shown():
            histogram = x11bench.colour_histogram(self.screen("first"))
            return histogram.get(FILL, 0) > self.xvfb.width * self.xvfb.height // 2
        wait_until(scene_shown, 30, "the fill colour on screen")
        wait_until(lambda: not x11bench.same_pictures(self.screen("first"), self.screen("next")),
                   30, "the scene to move")
        segments = wait_until(lambda: shm_segments(pid), 10, "the program's shared segment")
        self.assertTrue(alive(pid), self.daemon.program_stderr())

        # The daemon's helper that runs the program signals it and exits at once; how soon it
        # gets round to that is the daemon's affair (seconds, on a loaded machine), how soon the
        # program is gone after it is the program's.
        helper = x11bench.parent(pid)
        self.daemon.command("-deactivate")
        gone = {}

        def both_gone():
            for name, process in (("helper", helper), ("program", pid)):
                if name not in gone and not alive(process):
                    gone[name] = time.monotonic()
            return len(gone) == 2
        wait_until(both_gone, 30, "the daemon's helper and the program to end")
        self.assertLess(gone["program"] - gone["helper"], 1.0)
        code = wait_until(lambda: self.daemon.program_exit() is not None, 10,
                          "the exit code") and self.daemon.program_exit()
        self.assertEqual(code, 0, self.daemon.program_stderr())
        # The daemon's helper signals the program and exits at once, which destroys its window:
        # the program may see the window go before the signal and say so in its one line.
        self.assertLessEqual(len(self.daemon.program_stderr().splitlines()), 1,
                             self.daemon.program_stderr())
        wait_until(lambda: not shm_segments(pid), 10, "segments %s to go" % segments)

    def test_the_desktop_background_is_the_daemons_screenshot_of_the_desktop(self):
        # The desktop is one colour before the daemon blanks it; the scene's ground shows it.
        pid = self.start_daemon(["--root", "--background", "desktop", "--seed", "7"],
                                desktop=0x336699)

        def desktop_shown():
            histogram = x11bench.colour_histogram(self.screen("desktop"))
            return histogram.get((0x33, 0x66, 0x99), 0) > self.xvfb.width * self.xvfb.height // 2
        wait_until(desktop_shown, 30, "the desktop as the ground")
        self.assertTrue(alive(pid))
        self.assertEqual(self.daemon.program_stderr(), "")


if __name__ == "__main__":
    sys.exit(x11bench.main())
