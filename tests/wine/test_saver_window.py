"""The full-screen saver window (/s) driven from outside: its window, its timer, the input that
ends it, WM_CLOSE, the dropped system commands and a settings read that fails.
"""

import time
import unittest

import winebench as wb
from bench_pictures import bgr_to_rgb, downward_shift, frames_pass, row_profile, screen_rows
from bench_store import QUIET_SCENE
from bench_windows import (SC_CLOSE, SC_SCREENSAVE, WM_CLOSE, WM_MOUSEMOVE, WM_SYSCOMMAND,
                           WS_CAPTION, WS_EX_TOPMOST, WS_POPUP, WS_THICKFRAME, start_ready_saver)


class SaverWindowTest(wb.WineTestCase):

    def setUp(self):
        super().setUp()
        wb.set_store(QUIET_SCENE)
        wb.set_password_switch(None)

    def test_full_screen_window_owned_by_the_application_topmost_pointer_hidden(self):
        process, window = start_ready_saver(self)
        info = wb.window_info(window["hwnd"])
        self.assertEqual(info["parent"], 0)
        self.assertTrue(info["style"] & WS_POPUP)
        self.assertEqual(info["style"] & (WS_CAPTION | WS_THICKFRAME), 0)
        self.assertTrue(info["topmost"])
        self.assertTrue(info["exstyle"] & WS_EX_TOPMOST)
        self.assertEqual(info["rect"], [0, 0, wb.SCREEN[0], wb.SCREEN[1]])
        self.assertTrue(info["visible"])
        owner = wb.window_info(info["owner"])
        self.assertEqual((owner["class"], owner["caption"], owner["pid"]),
                         ("TApplication", "Vedadazeraz", info["pid"]))
        self.assertFalse(wb.pointer_visible())

    def test_timer_presents_about_ten_frames_a_second(self):
        fill = 0x00336699
        wb.set_store(dict(QUIET_SCENE, Wood=1, WNum=100, BSpeed=7, LBack=fill))
        start_ready_saver(self)
        frames_pass()
        began = time.monotonic()
        first = wb.screenshot()
        # The rate is measured over about three seconds of screenshots.
        second = wb.wait_until(lambda: time.monotonic() - began >= 3.0 and wb.screenshot(),
                               what="three seconds of frames")
        elapsed = time.monotonic() - began
        first, second = (row_profile(screen_rows(p), bgr_to_rgb(fill)) for p in (first, second))
        frames = downward_shift(first, second) / 7
        self.assertTrue(7 <= frames / elapsed <= 13,
                        "%.1f frames in %.2f s" % (frames, elapsed))

    def test_start_position_does_not_end_the_run(self):
        process, window = start_ready_saver(self, pointer=(300, 200))
        wb.post(window["hwnd"], WM_MOUSEMOVE, 0, 300 | (200 << 16))
        frames_pass()
        self.assertTrue(process.running())
        wb.post(window["hwnd"], WM_MOUSEMOVE, 0, 301 | (200 << 16))
        self.assertEqual(process.wait(20), 0)

    def test_real_input_ends_the_run(self):
        inputs = [("mousemove_relative", "1", "0"), ("mousemove_relative", "--", "0", "-1"),
                  ("click", "1"), ("click", "2"), ("click", "3")]
        inputs += [("key", key) for key in ("Left", "Right", "Up", "Down", "Return", "Escape",
                                             "Tab", "Alt_L", "F10", "a")]
        for action in inputs:
            with self.subTest(action=action):
                process, window = start_ready_saver(self)
                wb.xdotool(*action)
                self.assertEqual(process.wait(20), 0)
                wb.stop_started()

    def test_close_message_ends_the_run(self):
        process, window = start_ready_saver(self)
        wb.post(window["hwnd"], WM_CLOSE)
        self.assertEqual(process.wait(20), 0)

    def test_close_and_screensave_commands_are_dropped_others_pass(self):
        process, window = start_ready_saver(self)
        for command in (SC_CLOSE, SC_SCREENSAVE):
            wb.post(window["hwnd"], WM_SYSCOMMAND, command)
            wb.post_thread(window["tid"], WM_SYSCOMMAND, command)
        frames_pass()
        self.assertTrue(process.running())
        # Not the exact code: passes the filter, and the system's handling closes the window.
        wb.post(window["hwnd"], WM_SYSCOMMAND, SC_CLOSE + 1)
        self.assertEqual(process.wait(20), 0)

    def test_set_up_failing_shows_the_error_and_the_run_goes_on(self):
        wb.set_store(dict(QUIET_SCENE, Kumo=1, KNum=3, LKumo=r"Z:\nowhere\kumo.bmp"))
        process = wb.start([wb.scr_path(), "/s"])
        caption, text = wb.dismiss_message_box()
        self.assertEqual(caption, "Vedadazeraz")
        self.assertIn("kumo.bmp", text)
        window = wb.find_window(exe=wb.SCR_NAME, cls="TForm1", visible=True)
        frames_pass()
        self.assertTrue(process.running())
        wb.post(window["hwnd"], WM_CLOSE)
        self.assertEqual(process.wait(20), 0)

    def test_settings_read_failing_shows_the_error_and_ends_with_0(self):
        wb.reg_add(wb.STORE_KEY, "PNum", 30, "REG_DWORD")
        process = wb.start([wb.scr_path(), "/s"])
        # The window that was never built has given the pointer back: it shows over the box.
        left, top, right, bottom = wb.window_info(wb.wait_message_box()["hwnd"])["rect"]
        wb.xdotool("mousemove", (left + right) // 2, (top + bottom) // 2)
        wb.wait_until(wb.pointer_visible, what="the pointer shown over the error box")
        caption, text = wb.dismiss_message_box()
        self.assertEqual((caption, text), ("Vedadazeraz", "'PNum' のﾃﾞｰﾀ型が不正です."))
        self.assertEqual(process.wait(20), 0)
        self.assertEqual(wb.windows(exe=wb.SCR_NAME, cls="TForm1"), [])


if __name__ == "__main__":
    unittest.main()
