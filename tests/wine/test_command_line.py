"""The real vedadazeraz.scr under Wine: exit code and windows for each kind of command line."""

import os
import shutil
import unittest

import winebench as wb

SCR = wb.SCR_NAME
WM_CLOSE = 0x0010
WS_POPUP = 0x80000000
WS_CHILD = 0x40000000
WS_CAPTION = 0x00C00000
PREVIEW_STYLE = 0x56000000
REFUSED_WITHIN_S = 20


def unsigned32(value):
    return value & 0xFFFFFFFF


class ScrTestCase(wb.WineTestCase):
    def setUp(self):
        super().setUp()
        # Settings of other tests must not change what a run shows.
        wb.set_store({})

    def start_scr(self, *args):
        return wb.start([wb.scr_path()] + list(args))

    def run_scr(self, *args, timeout=REFUSED_WITHIN_S):
        return wb.run([wb.scr_path()] + list(args), timeout=timeout)

    def form(self, cls, visible=True, timeout=30):
        return wb.find_window(exe=SCR, cls=cls, visible=visible, timeout=timeout)

    def close(self, process, hwnd):
        wb.post(hwnd, WM_CLOSE)
        self.assertEqual(process.wait(30), 0)


class ProgramFileTest(wb.WineTestCase):
    def test_file_carries_its_list_name_icon_and_version(self):
        self.assertEqual(wb.file_resources(wb.scr_path()),
                         {"string1": "Vedadazeraz", "icons": 1, "version": "1.3.0.0"})


class RefusedCommandLineTest(ScrTestCase):
    def test_refused_command_lines_end_at_once_with_minus_one(self):
        # A run that shows anything modal would not end by itself within the time-out.
        cases = [["/"], ["-"], ["/x"], ["-X"], ["/9"], ["/p"], ["-P"], ["/p", "1234", "5"],
                 ["/p 1234"], ["/", "1234"]]
        for args in cases:
            with self.subTest(args=args):
                result = self.run_scr(*args)
                self.assertEqual(result.code, wb.EXIT_REFUSED, result)


class ConfigureModeTest(ScrTestCase):
    def check_configure_mode(self, args, not_owned_by=None):
        process = self.start_scr(*args)
        dialog = self.form("TAniset")
        about = wb.find_window(exe=SCR, cls="TForm3")
        self.assertFalse(about["visible"])
        info = wb.window_info(dialog["hwnd"])
        self.assertEqual(info["parent"], 0)
        if not_owned_by is not None:
            self.assertNotEqual(info["owner"], not_owned_by)
        self.assertEqual(wb.windows(exe=SCR, cls="TForm1"), [])
        self.assertTrue(wb.find_window(exe=SCR, cls="TApplication")["visible"])
        self.close(process, dialog["hwnd"])

    def test_no_switch_or_c_switch_opens_the_settings_dialog(self):
        for args in ([], ["s"], ["scr"], ["/c"], ["/C"], ["-c"], ["-Cfoo", "1", "2"]):
            with self.subTest(args=args):
                self.check_configure_mode(args)

    def test_window_after_the_colon_is_ignored(self):
        host = wb.start_preview_host()
        self.check_configure_mode(["/c:%d" % host.hwnd], not_owned_by=host.hwnd)
        self.assertTrue(wb.is_window(host.hwnd))
        host.destroy()


class TaskBarButtonTest(ScrTestCase):
    def test_closing_the_application_window_closes_the_main_window(self):
        for args, main in ((["/c"], "TAniset"), (["/s"], "TForm1")):
            with self.subTest(args=args):
                process = self.start_scr(*args)
                self.form(main)
                self.close(process, wb.find_window(exe=SCR, cls="TApplication")["hwnd"])


class SaverModeTest(ScrTestCase):
    def test_s_switch_covers_the_screen_on_top(self):
        for args in (["/s"], ["/S"], ["-s"], ["/scr"], ["-S", "1234", "5"]):
            with self.subTest(args=args):
                process = self.start_scr(*args)
                form = self.form("TForm1")
                info = wb.window_info(form["hwnd"])
                self.assertEqual(info["rect"], [0, 0, wb.SCREEN[0], wb.SCREEN[1]])
                self.assertTrue(info["topmost"])
                self.assertEqual(info["parent"], 0)
                self.assertTrue(info["style"] & WS_POPUP)
                self.assertFalse(info["style"] & WS_CAPTION)
                # The application's own window shows: it carries the run's task-bar button.
                application = wb.find_window(exe=SCR, cls="TApplication")
                self.assertEqual(application["caption"], "Vedadazeraz")
                self.assertTrue(application["visible"])
                self.close(process, form["hwnd"])

    def test_two_saver_runs_may_run_together(self):
        first, second = self.start_scr("/s"), self.start_scr("/s")
        forms = wb.wait_until(
            lambda: [w for w in wb.windows(exe=SCR, cls="TForm1", visible=True)][1:] and
            wb.windows(exe=SCR, cls="TForm1", visible=True), what="two saver windows")
        self.assertEqual(len({f["pid"] for f in forms}), 2)
        for process, form in zip((first, second), forms):
            wb.post(form["hwnd"], WM_CLOSE)
        self.assertEqual((first.wait(30), second.wait(30)), (0, 0))

    def test_error_while_starting_is_shown_with_the_title_and_ends_with_zero(self):
        wb.reg_add(wb.STORE_KEY, "PNum", 7, "REG_DWORD")
        process = self.start_scr("/s")
        box = wb.wait_message_box()
        self.assertEqual(box["caption"], "Vedadazeraz")
        self.assertEqual(box["text"], "'PNum' のﾃﾞｰﾀ型が不正です.")
        self.assertEqual(box["icon"], "error")
        wb.press(box["buttons"][0]["hwnd"])
        self.assertEqual(process.wait(30), 0)


class PreviewModeTest(ScrTestCase):
    def start_preview(self, host, switch="/p"):
        process = self.start_scr(switch, str(host.hwnd))
        form = wb.wait_until(
            lambda: [w for w in wb.windows(exe=SCR, cls="TForm1") if w["parent"] == host.hwnd],
            what="the preview inside the host")[0]
        return process, form

    def test_p_switch_shows_the_scene_inside_the_window(self):
        # The scene window has the host's outer size and lies at the top-left of its client
        # area, so with a border it overhangs the client area.
        for switch, border in (("/p", False), ("/P", True), ("-p", False), ("/preview", True)):
            with self.subTest(switch=switch, border=border):
                host = wb.start_preview_host(152, 112, border=border)
                process, form = self.start_preview(host, switch)
                info = wb.window_info(form["hwnd"])
                self.assertEqual(info["style"] & PREVIEW_STYLE, PREVIEW_STYLE)
                self.assertTrue(info["visible"])
                inside = [c for c in wb.children(host.hwnd) if c["hwnd"] == form["hwnd"]]
                self.assertEqual(inside[0]["rect"], [0, 0, 152, 112])
                application = wb.find_window(exe=SCR, cls="TApplication")
                self.assertFalse(application["visible"])
                host.destroy()
                self.assertEqual(process.wait(30), 0)

    def test_second_preview_is_refused_and_the_first_goes_on(self):
        host = wb.start_preview_host()
        process, form = self.start_preview(host)
        self.assertEqual(self.run_scr("/p", str(host.hwnd)).code, wb.EXIT_REFUSED)
        other = wb.start_preview_host()
        self.assertEqual(self.run_scr("/p", str(other.hwnd)).code, wb.EXIT_REFUSED)
        self.assertTrue(process.running())
        self.assertTrue(wb.window_info(form["hwnd"])["visible"])
        self.assertEqual(len(wb.windows(exe=SCR, cls="TForm1")), 1)
        host.destroy()
        self.assertEqual(process.wait(30), 0)
        # The guard lives exactly as long as the preview process.
        process, _ = self.start_preview(other)
        other.destroy()
        self.assertEqual(process.wait(30), 0)

    def test_handle_that_names_no_window_is_reported_and_ends_with_zero(self):
        for handle in ("1234", "abc"):
            with self.subTest(handle=handle):
                process = self.start_scr("/p", handle)
                box = wb.wait_message_box()
                self.assertEqual(box["caption"], "vedadazeraz")
                self.assertTrue(box["text"].endswith("."), box)
                self.assertEqual(box["icon"], "error")
                wb.press(box["buttons"][0]["hwnd"])
                self.assertEqual(process.wait(30), 0)


class ChangePasswordModeTest(ScrTestCase):
    def setUp(self):
        super().setUp()
        wb.install_fake_mpr()
        self.addCleanup(wb.remove_fake_mpr)
        self.host = wb.start_preview_host()
        self.foreground = wb.wait_until(wb.foreground_window, what="a foreground window")

    def change_password(self, *args):
        before = len(wb.mpr_calls())
        result = self.run_scr(*args)
        self.assertEqual(result.code, 0, result)
        calls = wb.mpr_calls()[before:]
        self.assertEqual(len(calls), 1, calls)
        return calls[0]

    def test_changer_gets_the_provider_the_owner_and_two_zeros(self):
        cases = [(["/a"], self.foreground), (["/A"], self.foreground), (["-a"], self.foreground),
                 (["/a", "1234"], 1234), (["/a", str(self.host.hwnd)], self.host.hwnd),
                 (["/a", "1234", "5"], self.foreground), (["/away", "77"], 77)]
        for args, owner in cases:
            with self.subTest(args=args):
                self.assertEqual(self.change_password(*args),
                                 {"provider": "SCRSAVE", "owner": owner, "value1": 0,
                                  "value2": 0})

    def test_owner_handle_is_read_as_a_decimal_number(self):
        cases = [("+42", 42), ("42abc", 42), ("-42", unsigned32(-42)), ("abc", 0),
                 ("  17", 17), ("4294967297", 1)]
        for text, owner in cases:
            with self.subTest(text=text):
                self.assertEqual(self.change_password("/a", text)["owner"], owner)

    def test_missing_changer_ends_with_zero_silently(self):
        # No library at all, then a library without the function.
        wb.reg_add(wb.MPR_KEY, "mpr", "")
        self.assertEqual(self.run_scr("/a").code, 0)
        shutil.copy2(wb.program("fake_password_cpl", "password.cpl"),
                     os.path.join(wb.system_dir(), "mpr.dll"))
        wb.reg_add(wb.MPR_KEY, "mpr", "native,builtin")
        self.assertEqual(self.run_scr("/a", "1234").code, 0)
        self.assertEqual(wb.mpr_calls(), [])


if __name__ == "__main__":
    unittest.main()
