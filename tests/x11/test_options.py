"""The options every stock display program takes, as the program runs with them."""

import os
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


if __name__ == "__main__":
    sys.exit(x11bench.main())
