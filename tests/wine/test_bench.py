"""The bench itself: the prepared prefix, the helper programs and the harness's own functions."""

import json
import os
import struct
import subprocess
import unittest

import winebench as wb

WM_CLOSE = 0x0010
BS_AUTOCHECKBOX = 0x0003


def pe_machine(path):
    """The machine field of a PE file's header (0x14c: x86, 0x8664: x86-64)."""
    with open(path, "rb") as f:
        head = f.read(4096)
    offset = struct.unpack_from("<I", head, 0x3C)[0]
    if head[offset:offset + 4] != b"PE\0\0":
        raise AssertionError("%s is no PE file" % path)
    return struct.unpack_from("<H", head, offset + 4)[0]


class PrefixTest(wb.WineTestCase):
    def test_prefix_has_the_font_replacements_and_unmanaged_windows(self):
        expected = [(wb.FONTS_KEY, "ＭＳ Ｐゴシック", "IPAPGothic"),
                    (wb.FONTS_KEY, "MS UI Gothic", "IPAPGothic"),
                    (wb.X11_KEY, "Managed", "N")]
        for key, name, value in expected:
            with self.subTest(name=name):
                self.assertEqual(wb.reg_query(key, name), ("REG_SZ", value))

    def test_prefix_and_system_directory_have_the_programs_width(self):
        # The fixture DLLs go where the programs' own system DLLs are loaded from.
        self.assertEqual(pe_machine(os.path.join(wb.system_dir(), "kernel32.dll")),
                         pe_machine(wb.scr_path()))
        with open(os.path.join(wb.state()["prefix"], "system.reg"), errors="replace") as f:
            self.assertIn("#arch=%s\n" % wb.arch().wine_arch, f.read())

    def test_exit_code_minus_one_shows_as_255(self):
        self.assertEqual(wb.run(["cmd", "/c", "exit", "-1"]).code, wb.EXIT_REFUSED)
        self.assertEqual(wb.run(["cmd", "/c", "exit", "3"]).code, 3)

    def test_registry_helpers_round_trip_and_tolerate_missing_keys(self):
        key = r"HKCU\Software\VzBenchCheck"
        self.addCleanup(wb.reg_delete, key)
        wb.reg_delete(key)
        self.assertIsNone(wb.reg_query(key, "Text"))
        self.assertFalse(wb.reg_key_exists(key))
        wb.reg_add(key, "Text", "雲 と 飛行機")
        wb.reg_add(key, "Number", 7, "REG_DWORD")
        self.assertEqual(wb.reg_query(key, "text"), ("REG_SZ", "雲 と 飛行機"))
        self.assertEqual(wb.reg_query(key, "Number"), ("REG_DWORD", "0x7"))
        wb.reg_delete(key, "Text")
        self.assertIsNone(wb.reg_query(key, "Text"))
        wb.reg_delete(key, "Missing")
        wb.reg_delete(key)
        self.assertFalse(wb.reg_key_exists(key))


class PreviewHostTest(wb.WineTestCase):
    def test_host_window_has_the_outer_size_asked_for(self):
        for border in (False, True):
            with self.subTest(border=border):
                host = wb.start_preview_host(200, 150, border=border)
                info = wb.window_info(host.hwnd)
                left, top, right, bottom = info["rect"]
                self.assertEqual((right - left, bottom - top), (200, 150))
                self.assertTrue(info["visible"])
                self.assertEqual(info["parent"], 0)
                if border:
                    self.assertLess(info["client"][0], 200)
                else:
                    self.assertEqual(info["client"], [200, 150])
                host.destroy()
                self.assertFalse(wb.is_window(host.hwnd))

    def test_host_can_exit_without_destroying_its_window(self):
        host = wb.start_preview_host()
        host.exit_without_destroy()
        self.assertFalse(host.process.running())
        self.assertNotIn("destroyed", host.process.lines())

    def test_screenshot_shows_the_host_window(self):
        host = wb.start_preview_host(200, 150)
        path = wb.screenshot()
        size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                              text=True, check=True).stdout.split()
        self.assertEqual(tuple(map(int, size)), wb.SCREEN)
        left, top = wb.window_info(host.hwnd)["rect"][:2]
        self.assertEqual(wb.pixel(path, left + 100, top + 75), (0, 0, 0))
        host.destroy()


class WindowProbeTest(wb.WineTestCase):
    def setUp(self):
        super().setUp()
        self.host = wb.start([wb.program("preview_host"), "--controls"])
        self.hwnd = json.loads(self.host.read_line())["hwnd"]

    def test_reads_japanese_texts_and_control_states(self):
        by_id = {c["id"]: c for c in wb.children(self.hwnd)}
        self.assertEqual(by_id[101]["text"], "押す")
        self.assertEqual((by_id[102]["text"], by_id[102]["check"]), ("雲", 1))
        self.assertEqual(by_id[102]["style"] & 0xF, BS_AUTOCHECKBOX)
        self.assertEqual((by_id[103]["pos"], by_id[103]["min"], by_id[103]["max"]), (7, 1, 30))
        self.assertEqual(by_id[104]["text"], "飛行機の数")
        self.assertEqual(by_id[104]["rect"], [4, 72, 104, 88])

    def test_finds_windows_by_process_class_and_caption(self):
        found = wb.windows(exe="PREVIEW_HOST.EXE", cls="VzPreviewHost", caption="Preview host",
                           visible=True)
        self.assertEqual([w["hwnd"] for w in found], [self.hwnd])
        self.assertEqual(wb.windows(exe="preview_host.exe", caption="nothing like it"), [])
        button = wb.windows(cls="Button", caption="押す")[0]
        self.assertEqual(button["parent"], self.hwnd)

    def test_presses_a_button(self):
        wb.press_button(self.hwnd, "押す")
        self.assertEqual(self.host.read_line(), "clicked")

    def test_dismisses_a_message_box_and_reports_it(self):
        self.host.write_line("box 設定を読めません")
        box = wb.wait_message_box(exe="preview_host.exe")
        self.assertEqual(box["icon"], "error")
        self.assertEqual([b["text"] for b in box["buttons"]], ["OK"])
        self.assertEqual(wb.dismiss_message_box(exe="preview_host.exe"),
                         ("確認", "設定を読めません"))
        self.assertEqual(self.host.read_line(), "box 1")

    def test_posts_messages(self):
        wb.post(self.hwnd, WM_CLOSE)
        self.assertEqual(self.host.wait(), 0)

    def test_answers_about_a_handle_that_names_no_window(self):
        self.assertFalse(wb.is_window(1234))
        with self.assertRaises(AssertionError):
            wb.window_info(1234)


class FixtureDllTest(unittest.TestCase):
    """The stand-ins export their functions by plain name, as the program looks them up."""

    def exports(self, path):
        out = subprocess.run([wb.mingw_tool("objdump"), "-p", path], capture_output=True,
                             text=True, check=True).stdout
        table = out.split("[Ordinal/Name Pointer] Table", 1)[1].split("\n\n", 1)[0]
        return {line.split("]")[1].strip() for line in table.splitlines() if "]" in line}

    def test_fake_mpr_exports(self):
        names = self.exports(wb.program("fake_mpr", "mpr.dll"))
        self.assertIn("PwdChangePasswordA", names)
        self.assertIn("WNetGetUniversalNameW", names)
        self.assertFalse([n for n in names if "@" in n])

    def test_fake_password_cpl_exports(self):
        self.assertEqual(self.exports(wb.program("fake_password_cpl", "password.cpl")),
                         {"VerifyScreenSavePwd"})


if __name__ == "__main__":
    unittest.main()
