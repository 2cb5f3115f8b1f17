"""The about box of the configure mode: shown modeless by the dialog's version button, one
instance, centred the first time and then where it was last, hidden by OK, Enter and the close
box, deaf to Esc, and gone with the dialog."""

import winebench as wb
from test_settings_dialog import enlarged, pictures_of, place_at_corner, start_at_dpi

WM_CLOSE = 0x0010
WM_KEYDOWN = 0x0100
VK_TAB, VK_RETURN, VK_ESCAPE = 0x09, 0x0D, 0x1B

# Name, left, top, width, height, text at 96 DPI; the labels size themselves to their text.
LAYOUT = [
    ("Image1", 8, 0, 61, 71, ""),
    ("Label1", 80, 0, None, None, "Vedadazeraz"),
    ("Label2", 80, 24, None, None, "Version   1.3"),
    ("BitBtn1", 72, 72, 65, 25, "OK"),
]


class AboutBox:
    def __init__(self):
        self.process = wb.start([wb.scr_path(), "/c"])
        self.dialog = wb.find_window(exe=wb.SCR_NAME, cls="TAniset", visible=True, timeout=30)
        self.hwnd = wb.find_window(exe=wb.SCR_NAME, cls="TForm3")["hwnd"]
        self.version_button = next(c["hwnd"] for c in wb.children(self.dialog["hwnd"])
                                   if c["text"] == "ﾊﾞｰｼﾞｮﾝ情報")

    def info(self):
        return wb.window_info(self.hwnd)

    def show(self):
        wb.press(self.version_button)
        wb.wait_until(lambda: self.info()["visible"], what="the about box to show")

    def wait_hidden(self):
        wb.wait_until(lambda: not self.info()["visible"], what="the about box to hide")

    def ok_button(self):
        return next(c["hwnd"] for c in self.info()["children"] if c["text"] == "OK")

    def boxes(self):
        return wb.windows(exe=wb.SCR_NAME, cls="TForm3")


class AboutBoxTest(wb.WineTestCase):

    def test_hidden_at_start_then_one_centred_box_with_its_layout(self):
        box = AboutBox()
        self.assertFalse(box.info()["visible"])
        box.show()
        box.show()
        self.assertEqual(len(box.boxes()), 1)
        self.assertEqual(len([b for b in box.boxes() if b["visible"]]), 1)

        info = box.info()
        self.assertEqual(info["caption"], "Form3")
        self.assertEqual(info["client"][0], 213)
        self.assertGreaterEqual(info["client"][1], 97)
        self.assertTrue(info["style"] & 0x00080000, "system menu")
        self.assertFalse(info["style"] & 0x00070000, "no min/max box, not resizable")
        outer = info["rect"]
        self.assertLessEqual(abs(outer[0] + outer[2] - wb.SCREEN[0]), 1, "centred")
        self.assertLessEqual(abs(outer[1] + outer[3] - wb.SCREEN[1]), 1, "centred")
        children = info["children"]
        for name, left, top, width, height, text in LAYOUT:
            child = next((c for c in children if c["rect"][:2] == [left, top]), None)
            self.assertIsNotNone(child, name)
            self.assertEqual(child["text"], text, name)
            size = [child["rect"][2] - child["rect"][0], child["rect"][3] - child["rect"][1]]
            if width is not None:
                self.assertEqual(size, [width, height], name)
            else:
                self.assertTrue(size[0] > 0 and size[1] > 0, name)
        self.assertTrue(wb.window_info(box.dialog["hwnd"])["enabled"], "the dialog stays usable")

    def test_moved_hidden_and_shown_again_it_comes_back_where_it_was_moved(self):
        box = AboutBox()
        box.show()
        wb.window_probe("move", str(box.hwnd), "40", "30")
        wb.wait_until(lambda: box.info()["rect"][:2] == [40, 30], what="the box to move")
        wb.press(box.ok_button())
        box.wait_hidden()
        box.show()
        self.assertEqual(box.info()["rect"][:2], [40, 30])

    def test_enter_and_close_box_hide_it_esc_does_nothing(self):
        box = AboutBox()
        box.show()
        tid = box.dialog["tid"]
        wb.post(box.ok_button(), WM_KEYDOWN, VK_ESCAPE, 0)
        wb.post(box.hwnd, WM_KEYDOWN, VK_ESCAPE, 0)
        # Tab in the dialog, queued after the Esc presses, moves the focus there: once it has,
        # the Esc presses have been handled.
        wb.post(box.dialog["hwnd"], WM_KEYDOWN, VK_TAB, 0)
        wb.wait_until(lambda: wb.window_info(wb.window_probe("focus", str(tid))[0]["focus"])
                      ["parent"] != box.hwnd, what="the focus to go to the dialog")
        self.assertTrue(box.info()["visible"], "Esc does nothing")

        wb.post(box.ok_button(), WM_KEYDOWN, VK_RETURN, 0)
        box.wait_hidden()
        self.assertTrue(box.process.running())
        self.assertTrue(wb.window_info(box.dialog["hwnd"])["visible"])

        box.show()
        wb.post(box.hwnd, WM_CLOSE)
        box.wait_hidden()
        self.assertTrue(wb.window_info(box.dialog["hwnd"])["visible"], "only the box closed")

    def test_enter_on_the_focused_version_button_shows_it_again(self):
        box = AboutBox()
        box.show()  # the click leaves the focus on the version button
        wb.press(box.ok_button())
        box.wait_hidden()
        wb.post(box.dialog["hwnd"], WM_KEYDOWN, VK_RETURN, 0)
        wb.wait_until(lambda: box.info()["visible"], what="Enter to press the version button")
        self.assertTrue(box.process.running())

    def test_it_goes_with_the_dialog(self):
        for button in ("OK", "ｷｬﾝｾﾙ"):
            with self.subTest(button=button):
                wb.stop_started()  # what an earlier case left running
                wb.reg_delete(r"HKCU\Software\NimbraScreenSaver")
                box = AboutBox()
                box.show()
                wb.press_button(box.dialog["hwnd"], button)
                self.assertEqual(box.process.wait(20), 0)
                self.assertFalse(wb.is_window(box.hwnd))

    def test_at_192_dpi_its_layout_picture_and_glyph_are_twice_their_size(self):
        found = {}
        for dpi in (96, 192):
            wb.stop_started()  # what the earlier DPI left running
            _, dialog = start_at_dpi(dpi)
            hwnd = wb.find_window(exe=wb.SCR_NAME, cls="TForm3")["hwnd"]
            wb.press_button(dialog, "ﾊﾞｰｼﾞｮﾝ情報")
            wb.wait_until(lambda: wb.window_info(hwnd)["visible"], what="the about box to show")
            place_at_corner(hwnd)
            found[dpi] = (wb.window_info(hwnd), pictures_of(hwnd, wb.screenshot()))
        info, parts = found[192]
        self.assertEqual(info["client"], [2 * side for side in found[96][0]["client"]])
        for name, left, top, width, height, text in LAYOUT:
            child = next((c for c in info["children"] if c["text"] == text), None)
            self.assertIsNotNone(child, name)
            self.assertEqual(child["rect"][:2], [2 * left, 2 * top], name)
            if width is not None:
                self.assertEqual(child["rect"][2:], [2 * (left + width), 2 * (top + height)], name)
        self.assertEqual(sorted(parts), ["OK glyph", "picture"])
        for what, (size, small) in found[96][1].items():
            self.assertEqual(parts[what][0], [2 * size[0], 2 * size[1]], what)
            self.assertTrue(parts[what][1] == enlarged(small, 2), what + " in 2x2 blocks")
