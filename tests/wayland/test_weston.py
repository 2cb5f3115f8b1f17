"""Where there is no layer shell and no seat (weston headless): a full-screen toplevel covers
the output, the desktop shell's panel included, with the memory canvas's frame at the output's
size; an ending signal still ends it."""

import os
import signal
import unittest

from desktopbench import Weston
from swaybench import WaylandTestCase, frame_check, wait_until

FILL = ["Desktop=0", "Fills=1"]


class WestonTest(WaylandTestCase):

    def test_the_toplevel_covers_the_panel_with_the_frame(self):
        weston = self.own(Weston(os.path.join(self.directory, "weston")))
        before = os.path.join(weston.directory, "before.ppm")
        # The panel is drawn once the shell has started: the output is no longer one colour.
        wait_until(lambda: weston.screenshot(before) and frame_check(before, weston.size, 1, FILL),
                   30, "weston's desktop shell")
        program = self.start_program(weston, ["--background", "fill", "--frames", "1"])
        shot = os.path.join(weston.directory, "shown.ppm")
        said = {}

        def shows():
            said["difference"] = (frame_check(shot, weston.size, 1, FILL)
                                  if weston.screenshot(shot) else "no screenshot")
            return said["difference"] is None
        try:
            wait_until(shows, 30, "the frame over the whole output", interval=0.2)
        except AssertionError as e:
            raise AssertionError("%s: %s; stderr: %s" % (e, said["difference"], program.stderr()))
        program.process.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait(), -signal.SIGTERM, program.stderr())
        self.assertEqual(program.stderr(), "")


if __name__ == "__main__":
    unittest.main()
