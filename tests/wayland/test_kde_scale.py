"""On KDE's compositor at a fractional scale (kwin_wayland virtual, --scale 1.5, started once
for the file): the program's buffer holds the output's real pixels (a fractional scale and a
viewport), its scene at the scale rounded halves up, every scene pixel a block of them, which
kwin's screenshot at native resolution shows unfiltered."""

import os
import signal
import types
import unittest

from kwinbench import Kwin
from swaybench import Program, SEED, WaylandTestCase, frame_check, read_ppm, wait_until

TILE = (["--background", "picture", "--planes", "30", "--clouds", "30", "--trees", "100",
         "--speed", "20"],
        ["Desktop=0", "Bitmap=1", "PNum=30", "KNum=30", "WNum=100", "BSpeed=20"])
SIZE = (640, 480)  # logical: 960 x 720 real pixels


class KdeScaleTest(WaylandTestCase):

    @classmethod
    def setUpClass(cls):
        cls.kwin_case = WaylandTestCase()
        cls.kwin_case.setUp()
        cls.kwin = cls.kwin_case.own(Kwin(os.path.join(cls.kwin_case.directory, "k"), SIZE,
                                          count=1, scale=1.5))

    @classmethod
    def tearDownClass(cls):
        cls.kwin_case.tearDown()

    def start(self, arguments):
        host = types.SimpleNamespace(directory=self.kwin.directory, env=self.kwin.env)
        return self.own(Program(host, ["--seed", str(SEED)] + TILE[0] + list(arguments),
                                "program%d" % len(self._owned)))

    def expect_scaled(self, program, frames, scale):
        name = self.kwin.output_names[0]
        shot = os.path.join(self.kwin.directory, "%s-%d.ppm" % (name, frames))
        said = {}

        def shown():
            if self.kwin.screenshot(name, shot) is None:
                said["difference"] = "no screenshot"
                return False
            said["difference"] = frame_check(shot, read_ppm(shot)[:2], frames, TILE[1],
                                             scale=scale)
            return said["difference"] is None
        try:
            wait_until(shown, 120, "frame %d at scale %d" % (frames, scale), interval=0.2)
        except AssertionError as e:
            raise AssertionError("%s: %s; stderr: %s" % (e, said.get("difference"),
                                                        program.stderr()))
        width, height, pixels = read_ppm(shot)
        self.assertEqual((width, height), (960, 720))
        # The scene's own colours only: the compositor filtered nothing.
        self.assertLessEqual(len({pixels[i:i + 3] for i in range(0, len(pixels), 3)}), 64)

    def test_scene_at_the_preferred_scale_rounded_and_at_the_stored_one(self):
        for arguments, frames, scale in (([], 1, 2), ([], 2, 2), (["--scale", "3"], 2, 3)):
            with self.subTest(arguments=arguments, frames=frames):
                program = self.start(arguments + ["--frames", str(frames)])
                try:
                    self.expect_scaled(program, frames, scale)
                    program.process.send_signal(signal.SIGTERM)
                    self.assertEqual(program.wait(), -signal.SIGTERM, program.stderr())
                    self.assertEqual(program.stderr(), "")
                finally:
                    program.stop()


if __name__ == "__main__":
    unittest.main()
