"""The whole-pixel scale on Wayland: each output's scene at a scale-th of its real pixels, every
scene pixel shown as a block of them, nothing filtered."""

import os
import signal
import unittest

from swaybench import WaylandTestCase, read_ppm

TILE = (["--background", "picture", "--planes", "30", "--clouds", "30", "--trees", "100",
         "--speed", "20"],
        ["Desktop=0", "Bitmap=1", "PNum=30", "KNum=30", "WNum=100", "BSpeed=20"])
# The outputs' real pixels, and the sway lines that scale them.
PIXELS = {"HEADLESS-1": (640, 480), "HEADLESS-2": (600, 450)}
CONFIG = ["output HEADLESS-1 scale 2", "output HEADLESS-2 scale 1.5"]


def colour_count(path):
    pixels = read_ppm(path)[2]
    return len({pixels[i:i + 3] for i in range(0, len(pixels), 3)})


class ScaleTest(WaylandTestCase):

    def test_each_output_at_its_own_scale_or_the_stored_one(self):
        wallpaper = os.path.join(os.environ.get("VZ_SOURCE_DIR", "../.."), "resources",
                                 "preview", "artwork.png")
        sway = self.start_sway(tuple(PIXELS.values()), wallpaper, config=CONFIG)
        # Debian's XScreenSaver keeps the desktop private unless the user's file lets it show.
        with open(os.path.join(sway.home, ".xscreensaver"), "w") as f:
            f.write("grabDesktopImages: True\n")
        # The desktop ground: each output's real pixels taken one pixel a block.
        desktops = {name: sway.screenshot(name, os.path.join(sway.directory, name + "-desktop.ppm"))
                    for name in PIXELS}
        with self.subTest(ground="desktop"):
            self.check_scaled(sway, [], {"HEADLESS-1": 2, "HEADLESS-2": 2}, 1,
                              (["--background", "desktop"], ["Desktop=1"]), desktops,
                              colours=None)
        # (arguments, each output's pixel scale, frames): by the output's scale (2, and 1.5
        # rounded up, its buffer at the real pixels through a viewport), then a stored scale
        # over both.
        cases = (([], {"HEADLESS-1": 2, "HEADLESS-2": 2}, (1, 2)),
                 (["--scale", "3"], {"HEADLESS-1": 3, "HEADLESS-2": 3}, (2,)),
                 (["--scale", "1"], {"HEADLESS-1": 1, "HEADLESS-2": 1}, (1,)))
        for arguments, scales, frame_counts in cases:
            for frames in frame_counts:
                with self.subTest(arguments=arguments, frames=frames):
                    self.check_scaled(sway, arguments, scales, frames)
        # The --fps figures stay in the buffer's pixels: 24 characters of 6 pixels less one,
        # and 7 rows, with 2 pixels round them; by frame 7 the scroll moved what they covered.
        with self.subTest(figures=True):
            self.check_scaled(sway, ["--fps"], {"HEADLESS-1": 2, "HEADLESS-2": 2}, 7,
                              figures=(147, 11))
        # Last, as it changes the outputs: a scale changed while covered gives a new scene.
        with self.subTest(rescaled=True):
            self.check_scaled(sway, [], {"HEADLESS-1": 2}, 1,
                              then=("output HEADLESS-1 scale 1", {"HEADLESS-1": 1}))

    def check_scaled(self, sway, arguments, scales, frames, ground=TILE, desktops=None,
                     colours=64, then=None, figures=None):
        options, settings = ground
        program = self.start_program(sway, options + arguments + ["--frames", str(frames)])
        try:
            self.expect_scaled(sway, program, scales, frames, settings, desktops, colours,
                               figures)
            if then is not None:
                sway.msg(then[0])
                self.expect_scaled(sway, program, then[1], frames, settings, desktops, colours)
            program.process.send_signal(signal.SIGTERM)
            self.assertEqual(program.wait(), -signal.SIGTERM, program.stderr())
            self.assertEqual(program.stderr(), "")
        finally:
            program.stop()

    def expect_scaled(self, sway, program, scales, frames, settings, desktops, colours,
                      figures=None):
        for name, scale in scales.items():
            self.expect_frame(sway, name, None, frames, settings,
                              desktops and desktops[name], program, figures, scale)
            shot = os.path.join(sway.directory, "%s-%d.ppm" % (name, frames))
            self.assertEqual(read_ppm(shot)[:2], PIXELS[name])
            # The scene's own colours only: the compositor filtered nothing.
            if colours is not None:
                self.assertLessEqual(colour_count(shot), colours, name)


if __name__ == "__main__":
    unittest.main()
