"""What every output shows: the memory canvas's frame for the same settings, seed and frame
number, at the output's own size, on one output and on two of different sizes."""

import os
import signal
import unittest

from swaybench import WaylandTestCase

TWO = ((640, 480), (800, 600))
FILL = (["--background", "fill", "--fill-color", "#3366cc"],
        ["Desktop=0", "Fills=1", "LBack=%d" % 0xCC6633])
TILE = (["--background", "picture", "--planes", "30", "--clouds", "30", "--trees", "100",
         "--speed", "20"],
        ["Desktop=0", "Bitmap=1", "PNum=30", "KNum=30", "WNum=100", "BSpeed=20"])


class FramesTest(WaylandTestCase):

    def check_frames(self, sizes, options, settings, frame_counts=(1, 2, 7), wallpaper=None,
                     figures=None):
        sway = self.start_sway(sizes, wallpaper)
        # Debian's XScreenSaver keeps the desktop private unless the user's file lets it show.
        with open(os.path.join(sway.home, ".xscreensaver"), "w") as f:
            f.write("grabDesktopImages: True\n")
        outputs = sorted(sway.outputs().items(), key=lambda item: item[1][0])
        desktops = {}
        if wallpaper is not None:
            for name, _ in outputs:
                desktops[name] = sway.screenshot(name, os.path.join(sway.directory,
                                                                    name + "-desktop.ppm"))
        for frames in frame_counts:
            with self.subTest(frames=frames):
                program = self.start_program(sway, options + ["--frames", str(frames)])
                for name, (_, _, width, height) in outputs:
                    self.expect_frame(sway, name, (width, height), frames, settings,
                                      desktops.get(name), program, figures)
                program.process.send_signal(signal.SIGTERM)
                self.assertEqual(program.wait(), -signal.SIGTERM, program.stderr())
                self.assertEqual(program.stderr(), "")

    def test_fill_on_one_output(self):
        self.check_frames(((640, 480),), *FILL)

    def test_tile_with_every_object_on_two_outputs_of_different_sizes(self):
        # By frame 30 at this speed each buffer's window has wrapped round to its bottom.
        self.check_frames(TWO, *TILE, frame_counts=(1, 2, 7, 30))

    def test_fps_figures_over_the_lower_left_leave_the_rest_of_each_frame_whole(self):
        # 24 characters of 6 pixels less one, and 7 rows, with 2 pixels round them.
        self.check_frames(TWO, TILE[0] + ["--fps"], TILE[1], (1, 7, 30), figures=(147, 11))

    def test_desktop_ground_is_each_outputs_snapshot(self):
        wallpaper = os.path.join(os.environ.get("VZ_SOURCE_DIR", "../.."), "resources",
                                 "preview", "artwork.png")
        self.check_frames(TWO, ["--background", "desktop"], ["Desktop=1"], (1, 7), wallpaper)


if __name__ == "__main__":
    unittest.main()
