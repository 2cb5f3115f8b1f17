"""The options every stock display program takes, as the program runs with them."""

import os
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


if __name__ == "__main__":
    sys.exit(x11bench.main())
