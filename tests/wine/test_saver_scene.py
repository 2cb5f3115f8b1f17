"""The scene as a full-screen run shows it on the Xvfb screen: the fill colour, the ground
scrolling down, and each kind of flying object."""

import unittest

import winebench as wb
from test_saver_window import (bgr_to_rgb, downward_shift, frames_pass, row_profile,
                               screen_rows, start_ready_saver)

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


if __name__ == "__main__":
    unittest.main()
