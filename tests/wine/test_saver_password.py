"""The password check of a full-screen run's close request, with the fixture PASSWORD.CPL."""

import json
import os
import shutil
import unittest

import winebench as wb
from bench_pictures import frames_pass
from bench_store import QUIET_SCENE
from bench_windows import WM_CLOSE, start_ready_saver


WM_QUERYENDSESSION = 0x0011


def install_password_cpl_without_check():
    """A PASSWORD.CPL in system32 that loads but has no VerifyScreenSavePwd."""
    shutil.copy2(wb.program("fake_mpr", "mpr.dll"), os.path.join(wb.system_dir(), "password.cpl"))


class PasswordCheckTest(wb.WineTestCase):

    def setUp(self):
        super().setUp()
        wb.set_store(QUIET_SCENE)
        wb.set_password_switch(1)
        wb.install_fake_password_cpl(answer=1)

    def tearDown(self):
        super().tearDown()
        wb.remove_fake_password_cpl()
        wb.set_password_switch(None)

    def test_allowed_check_ends_the_run(self):
        process, window = start_ready_saver(self)
        wb.xdotool("mousemove_relative", "1", "0")
        self.assertEqual(process.wait(20), 0)
        self.assertEqual(wb.password_calls(), [{"hwnd": window["hwnd"], "answer": 1}])

    def test_refusal_goes_on_with_a_new_start_point_and_the_pointer_hidden(self):
        wb.set_password_answer(0, delay_ms=1500)
        process, window = start_ready_saver(self, pointer=(300, 200))
        wb.xdotool("mousemove", 310, 200)
        # The pointer shows while the check asks, and hides again once it has refused.
        wb.wait_until(wb.pointer_visible, what="the pointer shown during the check")
        wb.wait_until(lambda: len(wb.password_calls()) == 1 and not wb.pointer_visible(),
                      what="the refusal and the pointer hidden again")
        frames_pass()
        self.assertTrue(process.running())
        # The new start point is where the pointer stood when the check refused.
        wb.post(window["hwnd"], 0x0200, 0, 310 | (200 << 16))
        frames_pass()
        self.assertTrue(process.running())
        self.assertEqual(len(wb.password_calls()), 1)
        wb.set_password_answer(1)
        wb.xdotool("mousemove_relative", "0", "1")
        self.assertEqual(process.wait(20), 0)
        self.assertEqual([call["answer"] for call in wb.password_calls()], [0, 1])

    def test_each_press_of_a_double_click_asks_after_a_refusal(self):
        wb.set_password_answer(0)
        process, window = start_ready_saver(self, pointer=(300, 200))
        wb.xdotool("mousemove", 310, 200)
        wb.wait_until(lambda: len(wb.password_calls()) == 1 and not wb.pointer_visible(),
                      what="the refusal and the pointer hidden again")
        # Two presses at one spot within the double-click time: the second comes to the window
        # as a double click, and must ask all the same.
        for button in (1, 3):
            with self.subTest(button=button):
                asked = len(wb.password_calls())
                wb.xdotool("click", "--repeat", "2", "--delay", "80", button)
                wb.wait_until(lambda: len(wb.password_calls()) == asked + 2,
                              what="a check for each press of the double click")
                self.assertTrue(process.running())
        frames_pass()
        self.assertEqual([call["answer"] for call in wb.password_calls()], [0] * 5)
        wb.set_password_answer(1)
        wb.xdotool("click", "1")
        self.assertEqual(process.wait(20), 0)

    def test_close_message_runs_the_same_check(self):
        wb.set_password_answer(0)
        process, window = start_ready_saver(self)
        wb.post(window["hwnd"], WM_CLOSE)
        wb.wait_until(lambda: len(wb.password_calls()) == 1, what="the check of WM_CLOSE")
        frames_pass()
        self.assertTrue(process.running())
        wb.set_password_answer(1)
        wb.post(window["hwnd"], WM_CLOSE)
        self.assertEqual(process.wait(20), 0)
        self.assertEqual([call["answer"] for call in wb.password_calls()], [0, 1])

    def test_end_of_session_is_answered_by_the_check(self):
        process, window = start_ready_saver(self)
        for answer in (0, 1):
            wb.set_password_answer(answer)
            sent = wb.run([wb.program("saver_send_message"), window["hwnd"], WM_QUERYENDSESSION,
                           0, 0])
            self.assertEqual(sent.code, 0, sent)
            self.assertEqual(json.loads(sent.stdout)["result"], answer)
        self.assertEqual([call["answer"] for call in wb.password_calls()], [0, 1])
        # Only asked: the session's end itself is another message.
        self.assertTrue(process.running())

    def test_no_check_unless_the_switch_is_on_and_the_check_exists(self):
        cases = {
            "switch 0": lambda: wb.set_password_switch(0),
            "switch 2": lambda: wb.set_password_switch(2),
            "key missing": lambda: wb.set_password_switch(None),
            "switch as text": lambda: wb.set_password_switch("1", "REG_SZ"),
            "library missing": wb.remove_fake_password_cpl,
            "function missing": install_password_cpl_without_check,
        }
        for name, arrange in cases.items():
            with self.subTest(name):
                wb.set_password_switch(1)
                wb.install_fake_password_cpl(answer=0)
                arrange()
                process, window = start_ready_saver(self)
                wb.xdotool("mousemove_relative", "1", "0")
                self.assertEqual(process.wait(20), 0)
                self.assertEqual(wb.password_calls(), [])
                wb.stop_started()

    def test_password_cpl_beside_the_program_is_never_loaded(self):
        wb.remove_fake_password_cpl()
        folder = os.path.join(wb.bench_dir(), "beside")
        os.makedirs(folder, exist_ok=True)
        shutil.copy2(wb.scr_path(), os.path.join(folder, wb.SCR_NAME))
        shutil.copy2(wb.program("fake_password_cpl", "password.cpl"),
                     os.path.join(folder, "password.cpl"))
        wb.set_password_answer(0)
        process = wb.start([os.path.join(folder, wb.SCR_NAME), "/s"])
        wb.find_window(exe=wb.SCR_NAME, cls="TForm1")
        wb.wait_until(lambda: not wb.pointer_visible(), what="the pointer hidden over the saver")
        wb.xdotool("mousemove_relative", "1", "0")
        self.assertEqual(process.wait(20), 0)
        self.assertEqual(wb.password_calls(), [])


if __name__ == "__main__":
    unittest.main()
