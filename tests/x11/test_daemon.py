"""The program run by the real XScreenSaver daemon: started on the daemon's window by -activate,
ended by -deactivate or -cycle with SIGTERM, cleanly and at once, dead of the signal as the
daemon expects."""

import os
import signal
import subprocess
import sys
import time

import x11bench
from x11bench import Daemon, TestWindow, X11TestCase, Xvfb, alive, shm_segments, wait_until

FILL = (0x12, 0x56, 0x9A)
ARGUMENTS = ["--root", "--background", "fill", "--fill-color", "#12569A", "--seed", "7"]


class DaemonTest(X11TestCase):

    def start_daemon(self, arguments=ARGUMENTS, settings=None, desktop=None, grab_desktop=True):
        self.xvfb = self.own(Xvfb(directory=self.directory))
        if desktop is not None:
            self.own(TestWindow(self.xvfb.display, self.xvfb.width, self.xvfb.height,
                                background=desktop))
        self.daemon = self.own(Daemon(self.xvfb, arguments, self.directory, settings,
                                      grab_desktop))
        self.daemon.command("-activate")
        pid = wait_until(self.daemon.program_pid, 30, "the daemon to start the program")
        return pid

    def mostly(self, path, colour, area):
        """Whether more than half of the area (width, height, x, y) of the picture is colour."""
        return x11bench.colour_histogram(path, area).get(colour, 0) > area[0] * area[1] // 2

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
        self.assertEqual(code, -signal.SIGTERM, self.daemon.program_stderr())
        # The daemon's helper signals the program and exits at once, which destroys its window:
        # whichever the program sees first, it says nothing.
        self.assertEqual(self.daemon.program_stderr(), "")
        wait_until(lambda: not shm_segments(pid), 10, "segments %s to go" % segments)

    def test_cycle_ends_the_program_as_the_daemon_counts_normal(self):
        pid = self.start_daemon()
        wait_until(lambda: shm_segments(pid), 30, "the program's frames")
        self.daemon.command("-cycle")
        # xscreensaver-gfx: ...: child pid N (/path/vedadazeraz) exited normally with SIGTERM
        child = "child pid %d (%s) exited" % (pid, self.daemon.program)
        ended = wait_until(lambda: [line for line in self.daemon.log().splitlines()
                                    if child in line], 30, "the daemon to log the program's end")
        self.assertIn("exited normally with SIGTERM", ended[0], self.daemon.log()[-3000:])
        self.assertEqual(self.daemon.program_stderr(), "")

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

    def test_with_the_desktop_kept_private_the_ground_is_the_fill_colour(self):
        # Debian's app-defaults say no and the user's file says nothing.
        pid = self.start_daemon(["--root", "--background", "desktop", "--seed", "7"],
                                desktop=0x336699, grab_desktop=False)
        whole = (self.xvfb.width, self.xvfb.height, 0, 0)
        wait_until(lambda: self.mostly(self.screen("private"), (0x00, 0xFF, 0xFF), whole), 30,
                   "the default fill colour as the ground")
        self.assertEqual(x11bench.colour_histogram(self.screen("private")).get((0x33, 0x66, 0x99)),
                         None)
        self.assertTrue(alive(pid))
        # The daemon's user chose it (Debian's default): the expected state, told to nobody.
        self.assertEqual(self.daemon.program_stderr(), "")

    def test_the_command_line_is_the_whole_of_the_settings_and_the_file_is_left_alone(self):
        # The file says fill it red, no clouds, 30 planes and music that cannot be played; read,
        # the music would be told and switched off there. The daemon runs the settings
        # program's default panel, which says nothing of them.
        contrary = ("[VedadaZeraz]\nDesktop=0\nFills=1\nLBack=255\nKumo=0\nPNum=30\n"
                    "Music=1\nLMusic=/no such/tune.mid\n")
        pid = self.start_daemon(["--root", "--seed", "7"], settings=contrary, desktop=0x336699)
        path = os.path.join(self.daemon.home, ".config", "vedadazeraz", "settings.ini")
        before = os.stat(path)
        whole = (self.xvfb.width, self.xvfb.height, 0, 0)
        wait_until(lambda: self.mostly(self.screen("defaults"), (0x33, 0x66, 0x99), whole), 30,
                   "the default ground, the desktop, on screen")
        wait_until(lambda: not x11bench.same_pictures(self.screen("defaults"),
                                                      self.screen("next")), 30,
                   "the scene to move")
        self.assertTrue(alive(pid), self.daemon.log()[-3000:])
        self.daemon.command("-deactivate")
        wait_until(lambda: not alive(pid), 30, "the program to end")
        self.assertEqual(self.daemon.program_stderr(), "")
        with open(path) as f:
            self.assertEqual(f.read(), contrary)
        self.assertEqual(os.stat(path).st_mtime_ns, before.st_mtime_ns)

    def test_a_colour_name_the_settings_program_wrapped_is_still_the_colour(self):
        # xscreensaver-settings wraps a long programs: line inside the quotes; the daemon then
        # passes the name with the tabs and spaces that began the next line.
        pid = self.start_daemon(["--root", "--background", "fill", "--fill-color",
                                 '"Light \\\n\t\t  Goldenrod"', "--seed", "7"])
        whole = (self.xvfb.width, self.xvfb.height, 0, 0)
        wait_until(lambda: self.mostly(self.screen("goldenrod"), (0xEE, 0xDD, 0x82), whole), 30,
                   "light goldenrod on screen")
        self.assertTrue(alive(pid))
        self.assertEqual(self.daemon.program_stderr(), "")

    def test_every_monitor_shows_its_own_part_of_the_desktop(self):
        # Two monitors of different sizes side by side, each half of the desktop a colour of its
        # own; the daemon runs one program on each monitor's window.
        left, right = (1920, 1080, 0, 0), (1024, 768, 1920, 0)
        self.xvfb = self.own(Xvfb(2944, 1080, self.directory, monitors=[left, right]))
        colours = {left: (0x33, 0x66, 0x99), right: (0x99, 0x33, 0x66)}
        for (width, height, x, y), (r, g, b) in colours.items():
            self.own(TestWindow(self.xvfb.display, width, 1080, x, y, r << 16 | g << 8 | b))
        self.daemon = self.own(Daemon(self.xvfb, ["--root", "--background", "desktop", "--seed",
                                                  "7"], self.directory))
        self.daemon.command("-activate")

        def both_shown():
            shot = self.screen("monitors")
            return all(self.mostly(shot, colour, area) for area, colour in colours.items())
        wait_until(both_shown, 60, "each monitor's own part of the desktop as its ground")
        self.assertEqual(self.daemon.program_stderr(), "")

    def test_twin_monitors_under_the_daemon_show_different_scenes(self):
        # The daemon runs a program on each monitor's window; each seeds after its monitor, so
        # two monitors of one size do not show the same scene.
        left, right = (1024, 768, 0, 0), (1024, 768, 1024, 0)
        self.xvfb = self.own(Xvfb(2048, 768, self.directory, monitors=[left, right]))
        self.daemon = self.own(Daemon(self.xvfb, ARGUMENTS + ["--frames", "1"], self.directory))
        self.daemon.command("-activate")
        halves = {}

        def shown():
            shot = self.screen("twins")
            for name, area in (("left", left), ("right", right)):
                halves[name] = os.path.join(self.directory, name + ".png")
                subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % area, "+repage",
                                halves[name]], check=True, timeout=60)
            return all(self.mostly(halves[name], FILL, (1024, 768, 0, 0)) and
                       len(x11bench.colour_histogram(halves[name])) > 2 for name in halves)
        wait_until(shown, 60, "a scene on each monitor")
        self.assertFalse(x11bench.same_pictures(halves["left"], halves["right"]))
        self.assertEqual(self.daemon.program_stderr(), "")

    def test_with_xft_dpi_192_every_monitors_program_shows_its_scene_as_2x2_blocks(self):
        # A HiDPI desktop says so in the X resources; each program the daemon runs reads them.
        monitors = [(1280, 720, 0, 0), (640, 480, 1280, 0)]
        self.xvfb = self.own(Xvfb(1920, 720, self.directory, monitors=monitors))
        subprocess.run(["xrdb", "-merge"], input="Xft.dpi: 192\n", text=True, check=True,
                       env=self.xvfb.env(), timeout=60)
        self.daemon = self.own(Daemon(self.xvfb, ARGUMENTS, self.directory))
        self.daemon.command("-activate")

        def in_blocks(shot, area):
            # Sampled down to one pixel a block and up again, a picture of 2 x 2 blocks is
            # itself; the sprites over the fill make it more than one colour.
            part = os.path.join(self.directory, "part.png")
            again = os.path.join(self.directory, "again.png")
            crop = ["-crop", "%dx%d+%d+%d" % area, "+repage"]
            subprocess.run(["convert", shot] + crop + [part], check=True, timeout=60)
            subprocess.run(["convert", part, "-sample", "50%", "-sample", "200%", again],
                           check=True, timeout=60)
            colours = x11bench.colour_histogram(part)
            return FILL in colours and len(colours) > 1 and x11bench.same_pictures(part, again)

        def scaled():
            shot = self.screen("scaled")
            return all(in_blocks(shot, area) for area in monitors)
        wait_until(scaled, 60, "each monitor's scene in 2 x 2 blocks")
        self.assertEqual(self.daemon.program_stderr(), "")

    def test_the_root_on_two_monitors_without_the_daemon_is_a_scene_on_each(self):
        monitors = [(1920, 1080, 0, 0), (1024, 768, 1920, 0)]
        self.xvfb = self.own(Xvfb(2944, 1080, self.directory, monitors=monitors))
        program = self.own(x11bench.Process(
            [x11bench.program()] + ARGUMENTS, self.xvfb.env({"HOME": self.directory}),
            self.directory))
        # Below the smaller monitor lies no monitor at all: nothing of a scene is drawn there.
        dead = (1024, 312, 1920, 768)

        def shown():
            shot = self.screen("root")
            return (all(self.mostly(shot, FILL, area) for area in monitors) and
                    x11bench.colour_histogram(shot, dead) == {FILL: dead[0] * dead[1]})
        wait_until(shown, 30, "a scene on each monitor and the fill colour between them")
        self.assertTrue(alive(program.pid), program.stderr())
        self.assertEqual(program.stderr(), "")


if __name__ == "__main__":
    sys.exit(x11bench.main())
