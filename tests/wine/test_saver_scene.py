"""The scene as a full-screen run shows it on the Xvfb screen: the fill colour, the ground
scrolling down, and each kind of flying object."""

import json
import os
import subprocess
import unittest

import winebench as wb
from bench_pictures import bgr_to_rgb, downward_shift, frames_pass, row_profile, screen_rows
from bench_windows import start_ready_saver

FILL = 0x00336699
PLAIN = {"Desktop": 0, "Fills": 1, "Bitmap": 0, "LBack": FILL, "Wood": 0, "PNum": 0,
         "KNum": 0, "Kumo": 0, "Bigplane": 0, "BSpeed": 5}


def share_not_fill(path):
    """The share of the screenshot's pixels that are not the fill colour."""
    rows = screen_rows(path)
    fill = bgr_to_rgb(FILL)
    total = sum(len(row) for row in rows)
    return sum(1 for row in rows for p in row if p != fill) / total


class SceneOnScreenTest(wb.WineTestCase):

    def setUp(self):
        super().setUp()
        wb.set_password_switch(None)

    def test_fill_with_trees_scrolls_down(self):
        wb.set_store(dict(PLAIN, Wood=1, WNum=60))
        start_ready_saver(self)
        frames_pass()
        first = wb.screenshot()
        frames_pass(3)
        second = wb.screenshot()
        share = share_not_fill(first)
        self.assertTrue(0.02 < share < 0.8, share)
        fill = bgr_to_rgb(FILL)
        before, after = (row_profile(screen_rows(p), fill) for p in (first, second))
        shift = downward_shift(before, after)
        # Down by whole steps of the speed, and far less than a screen: not up and wrapped.
        self.assertEqual(shift % 5, 0)
        self.assertTrue(0 < shift < wb.SCREEN[1] // 2, shift)

    def test_plain_fill_without_objects_is_the_fill_colour_all_over(self):
        wb.set_store(PLAIN)
        start_ready_saver(self)

        def framed_screenshot():
            shot = wb.screenshot()
            return shot if wb.pixel(shot, 10, 10) == bgr_to_rgb(FILL) else None

        self.assertEqual(share_not_fill(wb.wait_until(framed_screenshot, what="a frame")), 0)

    def test_each_kind_of_flying_object_is_drawn(self):
        kinds = {"planes": {"PNum": 10}, "clouds": {"Kumo": 1, "KNum": 10},
                 "big plane": {"Bigplane": 1}}
        for name, values in kinds.items():
            with self.subTest(name):
                wb.set_store(dict(PLAIN, **values))
                start_ready_saver(self)
                wb.wait_until(lambda: share_not_fill(wb.screenshot()) > 0.002,
                              what="%s on the screen" % name)
                wb.stop_started()


def screen_rgb():
    """The whole screen as r, g, b bytes, rows top down."""
    return subprocess.run(["convert", wb.screenshot(), "-depth", "8", "rgb:-"], check=True,
                          capture_output=True, timeout=60).stdout


class FramesOnScreenTest(wb.WineTestCase):

    def test_frames_are_the_memory_canvas_frames_before_and_after_a_repaint(self):
        # The first frame goes whole, the later ones as a scroll and their damaged places; a
        # repaint (WM_PAINT, the window erased) has the next one go whole again.
        expected = ((1, True), (2, False), (7, False), (8, True), (9, False))
        folder = wb.bench_dir()
        process = wb.start([wb.program("saver_frame_pixels"), wb.windows_path(folder),
                            "1", "2", "7", "paint", "8", "9"])
        for number, whole in expected:
            shown = json.loads(process.read_line(timeout=60))
            self.assertEqual((shown.get("frame"), shown.get("whole")), (number, whole), shown)
            self.assertEqual((shown["width"], shown["height"]), tuple(wb.SCREEN))
            with open(os.path.join(folder, "frame-%d.rgb" % number), "rb") as frame:
                reference = frame.read()
            last = []

            def same_as_reference():
                last[:] = [screen_rgb()]
                return last[0] == reference

            try:
                wb.wait_until(same_as_reference, timeout=30, what="frame %d" % number)
            except AssertionError:
                seen = last[0]
                differing = sum(1 for i in range(0, len(reference), 3)
                                if seen[i:i + 3] != reference[i:i + 3])
                self.fail("frame %d: %d pixels differ from the memory canvas's"
                          % (number, differing))
            process.write_line("next")
        self.assertEqual(process.wait(30), 0)


if __name__ == "__main__":
    unittest.main()
