"""The preview (/p H): a child of the host's window that ignores input and ends with its host.

Under Wine a child window of another process draws nowhere on screen, so only its window and
its life are tested here.
"""

import json
import subprocess
import unittest

import winebench as wb
from bench_pictures import bgr_to_rgb, frames_pass
from bench_store import QUIET_SCENE
from bench_windows import (SC_CLOSE, SC_SCREENSAVE, WM_CLOSE, WM_KEYDOWN, WM_LBUTTONDOWN,
                           WM_MOUSEMOVE, WM_SYSCOMMAND, start_saver)

PREVIEW_STYLE = 0x56000000
END_WITHIN_S = 3


def start_preview(host):
    """A /p run inside the host's window -> (process, child window info)."""
    process, child = start_saver("/p", host.hwnd)
    wb.wait_until(lambda: wb.window_info(child["hwnd"])["visible"], what="the preview shown")
    return process, wb.window_info(child["hwnd"])


def preview_pixels(path):
    """The pixels (r, g, b) of the in-process preview: 152 x 112 at (40, 40) of the screen."""
    raw = subprocess.run(["convert", path, "-crop", "152x112+40+40", "-depth", "8", "rgb:-"],
                         check=True, capture_output=True, timeout=60).stdout
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


class PreviewTest(wb.WineTestCase):

    def setUp(self):
        super().setUp()
        wb.set_store(QUIET_SCENE)

    def test_child_of_the_host_with_the_preview_style_at_its_outer_size(self):
        for border in (False, True):
            with self.subTest(border=border):
                host = wb.start_preview_host(152, 112, border=border)
                process, child = start_preview(host)
                outer = wb.window_info(host.hwnd)
                self.assertEqual(child["parent"], host.hwnd)
                self.assertEqual(child["style"], PREVIEW_STYLE)
                left, top, right, bottom = child["rect"]
                self.assertEqual((right - left, bottom - top), (152, 112))
                # At (0, 0) of the host's client area: inside its (symmetric) border.
                frame_x = (152 - outer["client"][0]) // 2
                frame_y = (112 - outer["client"][1]) // 2
                self.assertEqual((left, top),
                                 (outer["rect"][0] + frame_x, outer["rect"][1] + frame_y))
                self.assertEqual(border, frame_x > 0)
                wb.stop_started()

    def test_input_does_nothing(self):
        host = wb.start_preview_host()
        process, child = start_preview(host)
        for message, wparam, lparam in ((WM_MOUSEMOVE, 0, 5 | (7 << 16)),
                                        (WM_MOUSEMOVE, 0, 9 | (3 << 16)),
                                        (WM_LBUTTONDOWN, 1, 5 | (7 << 16)),
                                        (WM_KEYDOWN, 0x1B, 1), (WM_KEYDOWN, ord("A"), 1),
                                        (WM_SYSCOMMAND, SC_CLOSE, 0),
                                        (WM_SYSCOMMAND, SC_SCREENSAVE, 0)):
            wb.post(child["hwnd"], message, wparam, lparam)
        wb.post_thread(child["tid"], WM_SYSCOMMAND, SC_CLOSE)
        # Nothing of that may end the run; the same messages end a full-screen one at once.
        with self.assertRaises(AssertionError):
            wb.wait_until(lambda: not process.running(), timeout=2, what="the run to end")
        self.assertTrue(wb.is_window(child["hwnd"]))
        wb.post(child["hwnd"], WM_SYSCOMMAND, SC_CLOSE + 1)
        self.assertEqual(process.wait(20), 0)

    def test_run_ends_with_its_host_and_the_next_preview_starts(self):
        ends = {"host destroys its window": lambda host: host.destroy(),
                "host process exits": lambda host: host.exit_without_destroy()}
        for name, end_host in ends.items():
            with self.subTest(name):
                host = wb.start_preview_host()
                process, child = start_preview(host)
                end_host(host)
                self.assertEqual(process.wait(END_WITHIN_S), 0)
                second_host = wb.start_preview_host()
                second, _ = start_preview(second_host)
                self.assertTrue(second.running())
                wb.stop_started()

    def test_handle_of_no_window_shows_the_error_and_ends_with_0(self):
        for handle in ("0", "12345"):
            with self.subTest(handle=handle):
                process = wb.start([wb.scr_path(), "/p", handle])
                caption, text = wb.dismiss_message_box()
                self.assertEqual(caption, "vedadazeraz")
                self.assertTrue(text.endswith("."), text)
                self.assertEqual(process.wait(20), 0)


    def test_frames_shrink_into_the_preview(self):
        fill = bgr_to_rgb(QUIET_SCENE["LBack"])
        for trees in (0, 1):
            with self.subTest(trees=trees):
                wb.set_store(dict(QUIET_SCENE, Wood=trees, WNum=60))
                host = wb.start([wb.program("saver_preview_pixels")])
                child = json.loads(host.read_line())["child"]
                if trees:
                    frames_pass()
                    shown = preview_pixels(wb.screenshot())
                    self.assertTrue(0 < shown.count(fill) < len(shown))
                else:
                    wb.wait_until(lambda: set(preview_pixels(wb.screenshot())) == {fill},
                                  what="the preview in the fill colour all over")
                wb.post(child, WM_CLOSE)
                self.assertEqual(host.wait(20), 0)


    def test_button_face_until_the_first_frame(self):
        wb.set_store(QUIET_SCENE)
        host = wb.start([wb.program("saver_preview_pixels"), "--hold-frames"])
        shown = json.loads(host.read_line())
        face = bgr_to_rgb(shown["buttonface"])
        wb.wait_until(lambda: set(preview_pixels(wb.screenshot())) == {face},
                      what="the preview in the button-face colour all over")
        wb.post(shown["child"], WM_CLOSE)
        self.assertEqual(host.wait(20), 0)


if __name__ == "__main__":
    unittest.main()
