"""The options every stock display program takes, as the program runs with them."""

import os
import re
import subprocess
import sys

import x11bench
from x11bench import Process, TestWindow, X11TestCase, Xvfb, alive, wait_until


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
