"""The options every stock display program takes, as the program runs with them."""

import os
import random
import re
import subprocess
import sys

import x11bench
from x11bench import (Process, TestWindow, WindowManager, X11TestCase, Xvfb, alive, parent_window,
                      root_window, wait_until, window_geometry, window_of_class)


class DisplayOptionTest(X11TestCase):

    def start(self, args, env):
        return self.own(Process([x11bench.program()] + args,
                                dict(env, XDG_CONFIG_HOME=self.directory), self.directory))

    def test_display_names_the_display_over_the_variable(self):
        xvfb = self.own(Xvfb(320, 240, directory=self.directory))
        window = self.own(TestWindow(xvfb.display, 320, 240))
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        # Drawn on the display it names, with DISPLAY unset, and with the daemon's own options.
        program = self.start(["-display", xvfb.display, "--window-id", hex(window.id),
                              "--background", "fill", "--fill-color", "blue", "-install",
                              "-visual", "default", "-mono", "-pair", "--seed", "7"], env)

        def blue_shown():
            shot = xvfb.screenshot(os.path.join(self.directory, "shot.png"))
            return x11bench.colour_histogram(shot).get((0, 0, 255), 0) > 320 * 240 // 3
        wait_until(blue_shown, 30, "the blue fill on the named display")
        self.assertTrue(alive(program.pid), program.stderr())
        self.assertEqual(program.stderr(), "")

        # A display that is not there is named in the one line, over a DISPLAY that works.
        refused = self.start(["--display", ":9999\x1b"], dict(env, DISPLAY=xvfb.display))
        self.assertEqual(refused.wait(), 1)
        self.assertEqual(refused.stderr(),
                         'vedadazeraz: cannot open the display ":9999\\x1b"\n')

    def test_geometry_from_the_far_edges_is_flush_with_them_under_a_window_manager(self):
        # The manager's frame grows away from the corner -geometry measured from.
        xvfb = self.own(Xvfb(640, 480, directory=self.directory))
        self.own(WindowManager(xvfb, self.directory))
        env = xvfb.env({"HOME": self.directory})
        cases = [("200x150-0-0", lambda x, y, w, h: (x + w, y + h), (640, 480)),
                 ("200x150-10+0", lambda x, y, w, h: (x + w, y), (630, 0)),
                 ("200x150+0-0", lambda x, y, w, h: (x, y + h), (0, 480))]
        for geometry, corner, expected in cases:
            with self.subTest(geometry=geometry):
                program = self.start(["--geometry", geometry, "--background", "fill"], env)
                frame = []

                def framed():
                    window = window_of_class(xvfb, "vedadazeraz")
                    if window is not None and parent_window(xvfb, window) != root_window(xvfb):
                        frame[:] = [parent_window(xvfb, window)]
                    return bool(frame)
                wait_until(framed, 30, "the window manager to frame the window")
                x, y, width, height, border = window_geometry(xvfb, frame[0])
                self.assertEqual(corner(x, y, width + 2 * border, height + 2 * border), expected)
                program.stop()
                wait_until(lambda: window_of_class(xvfb, "vedadazeraz") is None, 30,
                           "the window to go")

    def test_the_desktop_under_a_framed_window_is_read_where_the_manager_put_it(self):
        # The frame moves the window off the place -geometry computed; a ground read there
        # would be shifted against the desktop around it.
        xvfb = self.own(Xvfb(640, 480, directory=self.directory))
        tile = os.path.join(self.directory, "tile.xbm")
        write_noise_bitmap(tile, 64, 64)
        env = xvfb.env({"HOME": self.directory})
        # The manager first: the server would reset the root when its only client leaves.
        self.own(WindowManager(xvfb, self.directory))
        subprocess.run(["xsetroot", "-bitmap", tile], env=env, check=True, timeout=60)
        desktop = xvfb.screenshot(os.path.join(self.directory, "desktop.png"))
        with open(os.path.join(self.directory, ".xscreensaver"), "w") as f:
            f.write("grabDesktopImages: True\n")
        program = self.start(["--geometry", "200x150-0-0", "--background", "desktop", "--planes",
                              "1", "--no-show-clouds", "--no-show-trees", "--frames", "1"], env)
        wait_until(lambda: framed_window(xvfb) is not None, 30, "the window framed")
        window = framed_window(xvfb)
        x, y, width, height, _ = window_geometry(xvfb, window)
        self.assertNotEqual((x, y), (440, 330), "the manager left the window where it asked")
        under = os.path.join(self.directory, "under.png")
        subprocess.run(["convert", desktop, "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                        "+repage", under], check=True, timeout=60)

        def ground_fits():
            shot = xvfb.screenshot(os.path.join(self.directory, "shot.png"), hex(window))
            return differing_pixels(shot, under) < width * height // 20
        wait_until(ground_fits, 30, "the window's ground to be the desktop under it")
        self.assertEqual(program.stderr(), "")


def framed_window(xvfb):
    """The program's window once the window manager has framed it, else None."""
    window = window_of_class(xvfb, "vedadazeraz")
    if window is None or parent_window(xvfb, window) == root_window(xvfb):
        return None
    return window


def write_noise_bitmap(path, width, height):
    """An X bitmap of random bits, so that any shift of it shows."""
    bits = random.Random(5).randbytes(width * height // 8)
    with open(path, "w") as f:
        f.write("#define tile_width %d\n#define tile_height %d\n" % (width, height))
        f.write("static char tile_bits[] = {\n")
        for row in range(0, len(bits), 12):  # Xlib reads short lines only
            f.write(",".join("0x%02x" % b for b in bits[row:row + 12]) + ",\n")
        f.write("};\n")


def differing_pixels(a, b):
    result = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True,
                            text=True, timeout=60)
    return int(float(result.stderr.split()[0]))


def project_version():
    with open(os.path.join(x11bench.source_dir(), "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(\w+ VERSION ([0-9.]+)", f.read()).group(1)


class HelpAndVersionTest(X11TestCase):
    """As the stock display programs take them: --help (or -help) prints the usage, which begins
    with the version, and exits 0; -h and --version are no options."""

    def run_program(self, args):
        return subprocess.run([x11bench.program()] + args, capture_output=True, text=True,
                              timeout=30, env=dict(os.environ, HOME=self.directory))

    def test_help_prints_the_usage_with_the_version(self):
        head = "Vedadazeraz %s\nusage: vedadazeraz [options]\n" % project_version()
        for spelling in ("--help", "-help"):
            with self.subTest(spelling=spelling):
                result = self.run_program([spelling])
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertTrue(result.stdout.startswith(head), result.stdout[:200])
                self.assertIn("  --planes N                small planes, 1..30 (10)\n",
                              result.stdout)

    def test_h_and_version_are_refused_with_the_usage_and_the_version(self):
        usage = self.run_program(["--help"]).stdout
        for spelling in ("-h", "--version", "-version"):
            with self.subTest(spelling=spelling):
                result = self.run_program([spelling])
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertEqual(result.stderr,
                                 'vedadazeraz: unknown option "%s"\n%s' % (spelling, usage))


if __name__ == "__main__":
    sys.exit(x11bench.main())
