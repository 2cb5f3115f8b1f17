"""The settings dialog of the configure mode, driven from outside like a user would.

Each test starts the real vedadazeraz.scr with /c on a prepared store, reads the dialog's
controls through the window probe, presses its buttons and keys, fills the file and colour dialogs,
and checks what the registry holds afterwards with `wine reg query`.
"""

import os

import winebench as wb

WM_CLOSE = 0x0010
WM_KEYDOWN = 0x0100
WM_HSCROLL = 0x0114
VK_TAB, VK_RETURN, VK_ESCAPE = 0x09, 0x0D, 0x1B
SB_LINERIGHT = 1
IDOK, IDCANCEL = 1, 2

# The seventeen values in the order OK writes them, as a fresh store's dialog stores them.
FRESH_TEXTS = [
    ("BSpeed", "3"), ("PNum", "10"), ("KNum", "10"), ("WNum", "30"), ("Desktop", "1"),
    ("Fills", "0"), ("Bitmap", "0"), ("Wood", "1"), ("Kumo", "1"), ("Bigplane", "1"),
    ("Music", "0"), ("LMusic", ""), ("LBack", "16776960"), ("LBitmap", ""), ("LKumo", ""),
    ("LWood", ""), ("LBplane", ""),
]

# Every control at 96 DPI: name, parent ("" for the form), left, top, width, height, window class,
# design text (None where the dialog sets the text when it opens, or where the size follows it).
LAYOUT = [
    ("BitBtn1", "", 0, 8, 89, 41, "Button", "OK"),
    ("BitBtn2", "", 0, 48, 89, 41, "Button", "ｷｬﾝｾﾙ"),
    ("BitBtn3", "", 0, 104, 89, 41, "Button", "ﾊﾞｰｼﾞｮﾝ情報"),
    ("Image1", "", 8, 288, 61, 71, "Static", ""),
    ("GroupBox5", "", 104, 8, 89, 41, "Button", "飛行機の数"),
    ("PNumScr", "GroupBox5", 8, 16, 57, 17, "ScrollBar", ""),
    ("Label7", "GroupBox5", 72, 16, None, None, "Static", None),
    ("GroupBox6", "", 104, 56, 89, 41, "Button", "木の数"),
    ("WNumScr", "GroupBox6", 8, 16, 57, 17, "ScrollBar", ""),
    ("Label8", "GroupBox6", 72, 16, None, None, "Static", None),
    ("GroupBox7", "", 104, 104, 89, 41, "Button", "雲の数"),
    ("KNumScr", "GroupBox7", 8, 16, 57, 17, "ScrollBar", ""),
    ("Label9", "GroupBox7", 68, 16, None, None, "Static", None),
    ("GroupBox1", "", 104, 152, 89, 57, "Button", "背景ｽﾋﾟｰﾄﾞ"),
    ("Label3", "GroupBox1", 8, 16, 25, 17, "Static", "Slow"),
    ("Label4", "GroupBox1", 40, 16, 23, 12, "Static", "Fast"),
    ("BackSpeed", "GroupBox1", 8, 32, 57, 17, "ScrollBar", ""),
    ("GroupBox2", "", 216, 8, 137, 73, "Button", "背景の設定"),
    ("DesktopSet", "GroupBox2", 8, 16, 73, 17, "Button", "ﾃﾞｽｸﾄｯﾌﾟ"),
    ("FillsSet", "GroupBox2", 8, 32, 73, 17, "Button", "塗りつぶし"),
    ("BitmapSet", "GroupBox2", 8, 48, 81, 17, "Button", "ビットマップ"),
    ("GroupBox3", "", 216, 88, 137, 89, "Button", "オプション"),
    ("KumoSet", "GroupBox3", 8, 16, 81, 17, "Button", "雲を流す"),
    ("WoodSet", "GroupBox3", 8, 32, 105, 17, "Button", "木をつける"),
    ("BigplaneSet", "GroupBox3", 8, 48, 89, 17, "Button", "大きい飛行機"),
    ("MusicSet", "GroupBox3", 8, 64, 97, 17, "Button", "音楽をならす"),
    ("GroupBox8", "", 104, 216, 273, 89, "Button", "雲、木、大きい飛行機のﾌｧｲﾙ選択"),
    ("Kumofile", "GroupBox8", 8, 16, 41, 17, "Button", "雲"),
    ("LKumoLabel", "GroupBox8", 56, 16, None, None, "Static", None),
    ("Woodfile", "GroupBox8", 8, 40, 41, 17, "Button", "木"),
    ("LWoodLabel", "GroupBox8", 56, 40, None, None, "Static", None),
    ("Bplaneifile", "GroupBox8", 8, 64, 41, 17, "Button", "飛行機"),
    ("LBplaneLabel", "GroupBox8", 56, 64, None, None, "Static", None),
    ("GroupBox4", "", 104, 312, 273, 89, "Button", "ファイル選択"),
    ("FMusicButtun", "GroupBox4", 8, 16, 49, 17, "Button", "音楽"),
    ("LMusicLabel", "GroupBox4", 64, 16, None, None, "Static", None),
    ("FBackButtun", "GroupBox4", 8, 40, 49, 17, "Button", "背景色"),
    ("LBackLabel", "GroupBox4", 68, 40, 108, 17, "Static", ""),
    ("FBitmapButton", "GroupBox4", 8, 64, 49, 17, "Button", "ﾋﾞｯﾄﾏｯﾌﾟ"),
    ("LBitmapLabel", "GroupBox4", 64, 64, None, None, "Static", None),
]

TAB_ORDER = ["BackSpeed", "BitBtn1", "BitBtn2", "DesktopSet", "FillsSet", "BitmapSet",
             "WoodSet", "KumoSet", "BigplaneSet", "MusicSet", "FMusicButtun", "FBackButtun",
             "FBitmapButton", "PNumScr", "WNumScr", "KNumScr", "Kumofile", "Woodfile",
             "Bplaneifile", "BitBtn3"]

PATH_LABELS = ["LMusicLabel", "LBitmapLabel", "LKumoLabel", "LWoodLabel", "LBplaneLabel"]
CYAN = (0, 255, 255)


def state(control):
    """What a control shows: a bar's position, a button's check, otherwise its text."""
    if "pos" in control:
        return control["pos"]
    return control["check"] if control["class"] == "Button" else control["text"]


def stored_values():
    """{name: (kind, text)} of the seventeen settings in the store; {} when it is missing."""
    names = {name for name, _ in FRESH_TEXTS}
    return {name: value for name, value in wb.store_values().items() if name in names}


def set_text(hwnd, text):
    wb.window_probe("set-text", str(hwnd), text)


def focus_of(tid):
    return wb.window_probe("focus", str(tid))[0]["focus"]


class Dialog:
    """The running configure mode: its process, the dialog window and its controls by name."""

    def __init__(self, process=None):
        self.process = process or wb.start([wb.scr_path(), "/c"])
        self.window = wb.find_window(exe=wb.SCR_NAME, cls="TAniset", visible=True, timeout=30)
        self.hwnd, self.tid = self.window["hwnd"], self.window["tid"]
        self.refresh()

    def refresh(self):
        """Reads every control again; controls are found by their parent and position."""
        info = wb.window_info(self.hwnd)
        self.info = info
        self.by_name = {}
        parents = {"": info["children"]}
        group_hwnds = {}
        for name, parent, left, top, *_ in LAYOUT:
            if parent and parent not in parents:
                parents[parent] = wb.children(group_hwnds[parent])
            match = [c for c in parents[parent] if c["rect"][0] == left and c["rect"][1] == top]
            if len(match) != 1:
                raise AssertionError("no single control %s at %d,%d in %r" % (
                    name, left, top, parent or "the form"))
            self.by_name[name] = match[0]
            if name.startswith("GroupBox"):
                group_hwnds[name] = match[0]["hwnd"]

    def __getitem__(self, name):
        return self.by_name[name]

    def press(self, name):
        wb.press(self[name]["hwnd"])

    def key(self, vk, hwnd=None):
        wb.post(hwnd or focus_of(self.tid) or self.hwnd, WM_KEYDOWN, vk, 0)

    def screen_center(self, name):
        """Screen point in the middle of a control of a group box."""
        parent = next(row[1] for row in LAYOUT if row[0] == name)
        origin = wb.window_info(self[parent]["hwnd"])["rect"] if parent else None
        rect = self[name]["rect"]
        left, top = (origin[0], origin[1]) if origin else self.client_origin()
        return left + (rect[0] + rect[2]) // 2, top + (rect[1] + rect[3]) // 2

    def client_origin(self):
        outer = self.info["rect"]
        width, height = self.info["client"]
        border = (outer[2] - outer[0] - width) // 2
        return outer[0] + border, outer[3] - border - height

    def swatch_color(self):
        shot = wb.screenshot()
        return wb.pixel(shot, *self.screen_center("LBackLabel"))

    def modal(self, title=None):
        """Waits for the process's common dialog (class #32770) and returns its info."""
        box = wb.find_window(exe=wb.SCR_NAME, cls="#32770", visible=True,
                             **({"caption": title} if title else {}))
        return wb.window_info(box["hwnd"])

    def wait_modal_gone(self):
        wb.wait_until(lambda: not wb.windows(exe=wb.SCR_NAME, cls="#32770", visible=True),
                      what="the modal dialog to close")

    def pick_file(self, button, path):
        """Presses a picker button, types `path` into the file dialog and confirms it. Returns
        the file dialog's file-name text and filter text as they were when it opened."""
        self.press(button)
        dialog = self.modal()
        edit = file_name_edit(dialog["hwnd"])
        opened_with = edit["text"]
        filter_text = next(c["text"] for c in dialog["children"] if c["id"] == 0x470)
        set_text(edit["hwnd"], wb.windows_path(path))
        wb.press(next(c["hwnd"] for c in dialog["children"] if c["id"] == IDOK))
        self.wait_modal_gone()
        self.refresh()
        return opened_with, filter_text

    def ended(self, timeout=20):
        return self.process.wait(timeout)


def file_name_edit(dialog_hwnd):
    """The edit box that holds the file name, at whatever depth the dialog keeps it."""
    def walk(hwnd):
        for child in wb.children(hwnd):
            if child["class"] == "Edit" and child["visible"]:
                return child
            found = walk(child["hwnd"]) if child["class"].startswith("ComboBox") else None
            if found:
                return found
        return None
    edit = walk(dialog_hwnd)
    if edit is None:
        raise AssertionError("file dialog %s has no file-name edit" % dialog_hwnd)
    return edit


def sample_file(name):
    """A file in the bench's scratch folder; the dialog checks nothing about it."""
    path = os.path.join(wb.bench_dir(), name)
    with open(path, "wb") as f:
        f.write(b"BM" if name.endswith(".bmp") else b"MThd")
    return path


def color_edits(dialog):
    """(red, green, blue) texts of the colour dialog's edit boxes."""
    by_id = {c["id"]: c for c in dialog["children"]}
    return tuple(by_id[i]["text"] for i in (706, 707, 708)), by_id


class SettingsDialogTest(wb.WineTestCase):

    def test_fresh_store_shows_defaults_and_ok_stores_the_seventeen_texts(self):
        wb.set_store({})
        dialog = Dialog()
        d = dialog
        self.assertEqual(d.window["caption"], "Aniset")
        for bar, position, label, text in (("BackSpeed", 3, None, None),
                                           ("PNumScr", 10, "Label7", "10"),
                                           ("WNumScr", 30, "Label8", "30"),
                                           ("KNumScr", 10, "Label9", "10")):
            self.assertEqual(d[bar]["pos"], position, bar)
            if label:
                self.assertEqual(d[label]["text"], text, label)
        checks = {"DesktopSet": 1, "FillsSet": 0, "BitmapSet": 0, "WoodSet": 1, "KumoSet": 1,
                  "BigplaneSet": 1, "MusicSet": 0}
        self.assertEqual({name: d[name]["check"] for name in checks}, checks)
        self.assertEqual([d[name]["text"] for name in PATH_LABELS], [""] * 5)
        self.assertEqual(d.swatch_color(), CYAN)

        d.press("BitBtn1")
        self.assertEqual(d.ended(), 0)
        self.assertEqual(stored_values(), {name: ("REG_SZ", text) for name, text in FRESH_TEXTS})

    def test_layout_at_96_dpi_and_tab_order(self):
        wb.set_store({})
        d = Dialog()
        self.assertEqual(d.info["client"], [384, 411])
        style = d.info["style"]
        self.assertTrue(style & 0x00080000, "system menu")       # WS_SYSMENU
        self.assertFalse(style & 0x00030000, "no min/max box")   # WS_MINIMIZEBOX|WS_MAXIMIZEBOX
        self.assertFalse(style & 0x00040000, "not resizable")    # WS_THICKFRAME
        for name, _, left, top, width, height, cls, text in LAYOUT:
            child = d[name]
            rect = child["rect"]
            self.assertEqual(child["class"], cls, name)
            if width is not None:
                self.assertEqual([rect[2] - rect[0], rect[3] - rect[1]], [width, height], name)
            if text is not None:
                self.assertEqual(child["text"], text, name)
        screen_w, screen_h = wb.SCREEN
        outer = d.info["rect"]
        self.assertLessEqual(abs((outer[0] + outer[2]) - screen_w), 1, "centred")
        self.assertLessEqual(abs((outer[1] + outer[3]) - screen_h), 1, "centred")

        seen = []
        first = wb.wait_until(lambda: focus_of(d.tid), what="the first focused control")
        seen.append(first)
        for _ in range(len(TAB_ORDER)):
            before = focus_of(d.tid)
            d.key(VK_TAB, before)
            seen.append(wb.wait_until(lambda: (lambda f: f if f != before else None)(
                focus_of(d.tid)), what="the focus to move"))
        names = {d[name]["hwnd"]: name for name in d.by_name}
        self.assertEqual([names.get(h, h) for h in seen], TAB_ORDER + TAB_ORDER[:1])

        d.key(VK_RETURN)  # on the bar, which is no button: OK
        self.assertEqual(d.ended(), 0)
        self.assertEqual(stored_values(), {name: ("REG_SZ", text) for name, text in FRESH_TEXTS})

    def test_layout_scales_with_the_system_dpi(self):
        wb.set_store({})
        desktop = r"HKCU\Control Panel\Desktop"
        wb.reg_add(desktop, "LogPixels", 120, kind="REG_DWORD")
        try:
            process = wb.start([wb.scr_path(), "/c"])
            window = wb.find_window(exe=wb.SCR_NAME, cls="TAniset", visible=True, timeout=30)
        finally:
            wb.reg_delete(desktop, "LogPixels")  # read once, when the process starts
        info = wb.window_info(window["hwnd"])
        self.assertEqual(info["client"], [480, 514])

        def scaled(pixels):  # MulDiv(pixels, 120, 96), rounding half up
            return (pixels * 120 + 48) // 96

        rects = {c["text"]: c["rect"] for c in info["children"]}
        for name, parent, left, top, width, height, _, text in LAYOUT:
            if parent == "" and name.startswith(("BitBtn", "GroupBox")):
                with self.subTest(name=name):
                    self.assertEqual(rects[text], [scaled(left), scaled(top),
                                                   scaled(left) + scaled(width),
                                                   scaled(top) + scaled(height)])
        process.kill()

    def test_stored_values_show_and_store_as_the_dialog_brings_them(self):
        cases = [
            # stored texts, controls expected, texts OK then stores (others as a fresh store)
            ({"PNum": "1"}, {"PNumScr": 1, "Label7": "1"}, {"PNum": "1"}),
            ({"PNum": "50"}, {"PNumScr": 30, "Label7": "30"}, {"PNum": "30"}),
            ({"PNum": "0"}, {"PNumScr": 1, "Label7": "1"}, {"PNum": "1"}),
            ({"Fills": "1", "Bitmap": "1"}, {"DesktopSet": 0, "FillsSet": 0, "BitmapSet": 1},
             {"Desktop": "0", "Fills": "0", "Bitmap": "1"}),
            ({"Desktop": "0", "Fills": "0", "Bitmap": "0"},
             {"DesktopSet": 0, "FillsSet": 0, "BitmapSet": 0},
             {"Desktop": "0", "Fills": "0", "Bitmap": "0"}),
            ({"Desktop": "0"}, {"DesktopSet": 0, "FillsSet": 0, "BitmapSet": 0},
             {"Desktop": "0"}),
            ({"BSpeed": "25", "WNum": "-4", "LBack": "255", "LWood": r"C:\trees.bmp"},
             {"BackSpeed": 20, "WNumScr": 1, "Label8": "1", "LWoodLabel": r"C:\trees.bmp"},
             {"BSpeed": "20", "WNum": "1", "LBack": "255", "LWood": r"C:\trees.bmp"}),
        ]
        for stored, shown, saved in cases:
            with self.subTest(stored=stored):
                wb.stop_started()  # what an earlier case left running
                wb.set_store(stored)
                d = Dialog()
                self.assertEqual({name: state(d[name]) for name in shown}, shown)
                d.press("BitBtn1")
                self.assertEqual(d.ended(), 0)
                expected = dict(FRESH_TEXTS, **saved)
                self.assertEqual(stored_values(),
                                 {name: ("REG_SZ", expected[name]) for name, _ in FRESH_TEXTS})

    def test_the_user_s_choices_are_what_ok_stores(self):
        wb.set_store({})
        d = Dialog()
        radios = ("DesktopSet", "FillsSet", "BitmapSet")

        def shows(expected):
            return lambda: d.refresh() or {n: state(d[n]) for n in expected} == expected

        d.press("FillsSet")
        wb.wait_until(shows({"DesktopSet": 0, "FillsSet": 1, "BitmapSet": 0}),
                      what="FillsSet to take the selection")
        for _ in range(2):  # a second click keeps it selected
            d.press("BitmapSet")
        d.press("MusicSet")
        wb.post(d["GroupBox1"]["hwnd"], WM_HSCROLL, SB_LINERIGHT, d["BackSpeed"]["hwnd"])
        wb.wait_until(shows({"BitmapSet": 1, "MusicSet": 1, "BackSpeed": 4}),
                      what="the clicks and the bar")
        self.assertEqual([state(d[n]) for n in radios], [0, 0, 1])

        # Clicks by the mouse: one clears WoodSet; two quick ones leave KumoSet as it was,
        # which a later click elsewhere (input is handled in order) shows has been handled.
        wb.xdotool("mousemove", *d.screen_center("WoodSet"))
        wb.xdotool("click", "1")
        wb.wait_until(shows({"WoodSet": 0}), what="a click to clear WoodSet")
        wb.xdotool("mousemove", *d.screen_center("KumoSet"))
        wb.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        wb.xdotool("mousemove", *d.screen_center("BigplaneSet"))
        wb.xdotool("click", "1")
        wb.wait_until(shows({"BigplaneSet": 0}), what="a click to clear BigplaneSet")
        self.assertEqual(state(d["KumoSet"]), 1, "a double click ticks and clears again")

        d.press("BitBtn1")
        self.assertEqual(d.ended(), 0)
        expected = dict(FRESH_TEXTS, BSpeed="4", Desktop="0", Bitmap="1", Wood="0",
                        Bigplane="0", Music="1", LMusic="")
        self.assertEqual(stored_values(),
                         {name: ("REG_SZ", expected[name]) for name, _ in FRESH_TEXTS})

    def test_cancel_esc_and_close_box_store_nothing_after_files_were_picked(self):
        song = sample_file("song.mid")
        ways = {
            "cancel button": lambda d: d.press("BitBtn2"),
            "Esc": lambda d: d.key(VK_ESCAPE),
            "close box": lambda d: wb.post(d.hwnd, WM_CLOSE),
        }
        for way, close in ways.items():
            with self.subTest(way=way):
                wb.stop_started()  # what an earlier case left running
                wb.set_store({})
                d = Dialog()
                d.pick_file("FMusicButtun", song)
                self.assertEqual(d["LMusicLabel"]["text"], wb.windows_path(song))
                wb.post(d["GroupBox5"]["hwnd"], WM_HSCROLL, SB_LINERIGHT, d["PNumScr"]["hwnd"])
                wb.wait_until(lambda: d.refresh() or d["PNumScr"]["pos"] == 11,
                              what="the bar to move")
                self.assertEqual(d["Label7"]["text"], "11")
                close(d)
                self.assertEqual(d.ended(), 0)
                self.assertFalse(wb.reg_key_exists(wb.STORE_KEY), "nothing was written")

    def test_picked_files_show_their_full_path_and_ok_stores_them(self):
        wb.set_store({})
        clouds, song = sample_file("my clouds.bmp"), sample_file("song.mid")
        d = Dialog()
        opened_with, filter_text = d.pick_file("Kumofile", clouds)
        self.assertEqual((opened_with, filter_text), ("", "ﾋﾞｯﾄﾏｯﾌﾟ(*.bmp)"))
        label = d["LKumoLabel"]
        self.assertEqual(label["text"], wb.windows_path(clouds))
        self.assertGreater(label["rect"][2] - label["rect"][0], 57, "sized to the longer text")

        # The next picker starts with the file chosen last (its folder open, its name in the
        # field) and offers its own filter entry.
        opened_with, filter_text = d.pick_file("FMusicButtun", song)
        self.assertEqual((opened_with, filter_text), ("my clouds.bmp", "midﾌｧｲﾙ(*.mid)"))

        # A picker left with cancel changes nothing.
        d.press("Woodfile")
        dialog = d.modal()
        wb.press(next(c["hwnd"] for c in dialog["children"] if c["id"] == IDCANCEL))
        d.wait_modal_gone()
        d.refresh()
        self.assertEqual(d["LWoodLabel"]["text"], "")

        d.press("BitBtn1")
        self.assertEqual(d.ended(), 0)
        values = stored_values()
        self.assertEqual(values["LKumo"], ("REG_SZ", wb.windows_path(clouds)))
        self.assertEqual(values["LMusic"], ("REG_SZ", wb.windows_path(song)))
        self.assertEqual(values["LWood"], ("REG_SZ", ""))

    def test_colour_dialog_opens_on_black_then_on_the_last_colour_and_paints_the_swatch(self):
        wb.set_store({})
        d = Dialog()
        d.press("BitBtn3")
        about = wb.find_window(exe=wb.SCR_NAME, cls="TForm3", visible=True)

        d.press("FBackButtun")
        dialog = d.modal()
        rgb, edits = color_edits(dialog)
        self.assertEqual(rgb, ("0", "0", "0"), "black at first, not the swatch's cyan")
        self.assertFalse(wb.window_info(d.hwnd)["enabled"], "the dialog waits")
        self.assertFalse(wb.window_info(about["hwnd"])["enabled"], "so does the about box")
        for control, value in zip((706, 707, 708), ("255", "0", "128")):
            set_text(edits[control]["hwnd"], value)
        wb.press(edits[IDOK]["hwnd"])
        d.wait_modal_gone()
        self.assertTrue(wb.window_info(d.hwnd)["enabled"])
        self.assertTrue(wb.window_info(about["hwnd"])["enabled"])
        wb.press(next(c["hwnd"] for c in wb.children(about["hwnd"]) if c["text"] == "OK"))
        wb.wait_until(lambda: not wb.window_info(about["hwnd"])["visible"], what="hidden box")
        self.assertEqual(wb.wait_until(lambda: d.swatch_color() == (255, 0, 128) and
                                       d.swatch_color(), what="the swatch"), (255, 0, 128))

        d.press("FBackButtun")
        dialog = d.modal()
        self.assertEqual(color_edits(dialog)[0], ("255", "0", "128"))
        wb.press(color_edits(dialog)[1][IDCANCEL]["hwnd"])
        d.wait_modal_gone()

        d.press("BitBtn1")
        self.assertEqual(d.ended(), 0)
        self.assertEqual(stored_values()["LBack"], ("REG_SZ", str(128 << 16 | 255)))

    def test_a_failed_read_is_told_and_the_dialog_shows_what_it_would_store(self):
        wb.set_store({"PNum": "7", "LMusic": r"C:\song.mid"})
        wb.reg_add(wb.STORE_KEY, "KNum", 5, kind="REG_DWORD")
        wb.reg_add(wb.STORE_KEY, "LKumo", r"C:\clouds.bmp")
        process = wb.start([wb.scr_path(), "/c"])
        caption, text = wb.dismiss_message_box()
        self.assertEqual(text, "'KNum' のﾃﾞｰﾀ型が不正です.")
        self.assertEqual(caption, "vedadazeraz")
        wb.wait_until(lambda: wb.windows(exe=wb.SCR_NAME, cls="TAniset", visible=True),
                      what="the dialog to open after the error")
        d = Dialog(process)
        # Read before the failure: the stored values; from the failure on: the defaults.
        self.assertEqual((d["PNumScr"]["pos"], d["Label7"]["text"]), (7, "7"))
        self.assertEqual((d["KNumScr"]["pos"], d["Label9"]["text"]), (10, "10"))
        self.assertEqual([d[name]["text"] for name in PATH_LABELS], [""] * 5)
        self.assertEqual(d.swatch_color(), CYAN)

        d.press("BitBtn1")
        self.assertEqual(d.ended(), 0)
        expected = dict(FRESH_TEXTS, PNum="7")
        self.assertEqual(stored_values(),
                         {name: ("REG_SZ", expected[name]) for name, _ in FRESH_TEXTS})

    def test_a_failed_write_keeps_the_dialog_open_and_ok_may_be_pressed_again(self):
        wb.set_store({})
        lock = wb.program("registry_lock")
        self.assertEqual(wb.run([lock, "lock"]).code, 0)
        try:
            d = Dialog()
            d.press("BitBtn1")
            wb.wait_message_box()
            self.assertFalse(wb.window_info(d.hwnd)["enabled"], "the error box is modal")
            caption, text = wb.dismiss_message_box()
            self.assertEqual(text, "ｷｰ VedadaZeraz の作成に失敗しました.")
            d.refresh()
            self.assertTrue(d.process.running(), "the dialog stays open")
            self.assertTrue(wb.window_info(d.hwnd)["visible"])
            self.assertEqual(stored_values(), {})
        finally:
            wb.run([lock, "unlock"])
        d.press("BitBtn1")
        self.assertEqual(d.ended(), 0)
        self.assertEqual(stored_values(), {name: ("REG_SZ", text) for name, text in FRESH_TEXTS})

    def test_a_picked_path_the_store_cannot_hold_is_refused_where_it_is_picked(self):
        # Hangul is in neither code page the bench runs under (932 or 1252), so the ANSI
        # registry functions could not store this name.
        wb.set_store({})
        clouds, foreign = sample_file("my clouds.bmp"), sample_file("나무.bmp")
        d = Dialog()
        d.pick_file("Kumofile", clouds)

        d.press("Woodfile")
        dialog = d.modal()
        set_text(file_name_edit(dialog["hwnd"])["hwnd"], wb.windows_path(foreign))
        wb.press(next(c["hwnd"] for c in dialog["children"] if c["id"] == IDOK))
        wb.wait_until(lambda: not wb.is_window(dialog["hwnd"]), what="the file dialog to close")
        caption, text = wb.dismiss_message_box()
        self.assertEqual(caption, "vedadazeraz")
        self.assertIn(wb.windows_path(foreign), text)
        d.refresh()
        self.assertEqual(d["LWoodLabel"]["text"], "", "the previous path stays")
        self.assertEqual(d["LKumoLabel"]["text"], wb.windows_path(clouds))

        # The file dialog starts again with the last file that was taken.
        opened_with, _ = d.pick_file("Bplaneifile", clouds)
        self.assertEqual(opened_with, "my clouds.bmp")

        d.press("BitBtn1")
        self.assertEqual(d.ended(), 0)
        expected = dict(FRESH_TEXTS, LKumo=wb.windows_path(clouds), LBplane=wb.windows_path(clouds))
        self.assertEqual(stored_values(),
                         {name: ("REG_SZ", expected[name]) for name, _ in FRESH_TEXTS})


# ----------------------------------------------------------------------------- at every DPI

DPIS = (96, 144, 192)
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
# The count labels' group boxes and the numbers they show for COUNT_STORE: the largest counts.
COUNT_STORE = {"PNum": "30", "WNum": "100", "KNum": "30"}
COUNT_GROUPS = [("飛行機の数", "30"), ("木の数", "100"), ("雲の数", "30")]


def scaled(pixels, dpi):
    """MulDiv(pixels, dpi, 96), rounding half up."""
    return (pixels * dpi + 48) // 96


def start_at_dpi(dpi, cls="TAniset"):
    """Starts the configure mode with the system at `dpi` and moves its dialog to the screen's
    corner, so that even the 192-DPI dialog shows most of itself -> (process, dialog hwnd)."""
    wb.reg_add(DESKTOP_KEY, "LogPixels", dpi, kind="REG_DWORD")
    try:
        process = wb.start([wb.scr_path(), "/c"])
        hwnd = wb.find_window(exe=wb.SCR_NAME, cls=cls, visible=True, timeout=30)["hwnd"]
    finally:
        wb.reg_delete(DESKTOP_KEY, "LogPixels")  # read once, when the process starts
    return process, place_at_corner(hwnd)


def place_at_corner(hwnd):
    wb.window_probe("move", str(hwnd), "0", "0")
    wb.wait_until(lambda: wb.window_info(hwnd)["rect"][:2] == [0, 0], what="the form to move")
    return hwnd


def client_origin_of(info):
    """Screen point of a form's client corner (a frame of equal width left, right and below)."""
    outer, (width, height) = info["rect"], info["client"]
    border = (outer[2] - outer[0] - width) // 2
    return outer[0] + border, outer[3] - border - height


def pixels(shot, rect):
    """Rows of (r, g, b) of a screen rectangle [left, top, right, bottom] of a screenshot."""
    data = wb.screen_part(shot, rect)
    width = rect[2] - rect[0]
    flat = [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]
    return [flat[row * width:(row + 1) * width] for row in range(rect[3] - rect[1])]


def ink_glyphs(rows):
    """The text's glyphs in a label's pixels, left to right: each glyph as its columns of pixels
    darker than the face (grey edges of smoothed text included)."""
    columns = [tuple(sum(rows[y][x]) < 600 for y in range(len(rows))) for x in range(len(rows[0]))]
    glyphs, current = [], []
    for column in columns + [()]:
        if any(column):
            current.append(column)
        elif current:
            glyphs.append(current)
            current = []
    return glyphs


def colour_box(shot, rect, wanted):
    """Screen bounding box of the pixels of a rectangle whose colour passes `wanted`."""
    found = [(x, y) for y, row in enumerate(pixels(shot, rect)) for x, rgb in enumerate(row)
             if wanted(rgb)]
    if not found:
        raise AssertionError("no such pixel in %r" % (rect,))
    xs, ys = [x for x, _ in found], [y for _, y in found]
    return [rect[0] + min(xs), rect[1] + min(ys), rect[0] + max(xs) + 1, rect[1] + max(ys) + 1]


def green(rgb):
    return rgb[1] >= 128 and rgb[0] < 64 and rgb[2] < 64


def red(rgb):
    return rgb[0] >= 128 and rgb[1] < 64 and rgb[2] < 64


def enlarged(small, factor):
    """The pixels `small` with every pixel a factor x factor block."""
    return [[rgb for rgb in row for _ in range(factor)] for row in small for _ in range(factor)]


def screen_rect(origin, rect):
    return [origin[0] + rect[0], origin[1] + rect[1], origin[0] + rect[2], origin[1] + rect[3]]


def pictures_of(hwnd, shot):
    """{what: (size, pixels)} of a form's enlarged parts: the plane picture and the glyphs of
    its buttons (the green tick of OK, the red cross of cancel) as the screenshot shows them."""
    info = wb.window_info(hwnd)
    origin = client_origin_of(info)
    found = {}
    for child in info["children"]:
        rect = screen_rect(origin, child["rect"])
        if child["class"] == "Static" and child["style"] & 0x1F == 0x0E:  # SS_BITMAP
            found["picture"] = rect
        elif child["text"] == "OK":
            found["OK glyph"] = colour_box(shot, rect, green)
        elif child["text"] == "ｷｬﾝｾﾙ":
            found["cancel glyph"] = colour_box(shot, rect, red)
    return {what: ([r[2] - r[0], r[3] - r[1]], pixels(shot, r)) for what, r in found.items()}


class SettingsDialogDpiTest(wb.WineTestCase):

    def test_each_count_label_shows_its_whole_number_inside_its_box_at_every_dpi(self):
        wb.set_store(COUNT_STORE)
        for dpi in DPIS:
            with self.subTest(dpi=dpi):
                wb.stop_started()  # what an earlier case left running
                _, hwnd = start_at_dpi(dpi)
                shot = wb.screenshot()
                info = wb.window_info(hwnd)
                groups = {c["text"]: c for c in info["children"]}
                for group, number in COUNT_GROUPS:
                    box = groups[group]
                    children = wb.children(box["hwnd"])
                    label = next(c for c in children if c["class"] == "Static")
                    bar = next(c for c in children if c["class"] == "ScrollBar")
                    self.assertEqual(label["text"], number, group)
                    left, top, right, bottom = label["rect"]
                    # Nothing cuts it: inside its box, and clear of the bar.
                    self.assertLessEqual(right, box["rect"][2] - box["rect"][0], group)
                    self.assertGreaterEqual(left, bar["rect"][2], group)
                    origin = wb.window_info(box["hwnd"])["rect"]
                    glyphs = ink_glyphs(pixels(shot, screen_rect(origin, label["rect"])))
                    self.assertEqual(len(glyphs), len(number), group)
                    if number == "100":
                        self.assertEqual(glyphs[1], glyphs[2], "both zeros whole")

    def test_glyphs_and_picture_grow_with_the_dpi_block_for_block_at_192(self):
        wb.set_store({})
        found = {}
        for dpi in DPIS:
            wb.stop_started()
            _, hwnd = start_at_dpi(dpi)
            found[dpi] = pictures_of(hwnd, wb.screenshot())
        base = found[96]
        self.assertEqual(sorted(base), ["OK glyph", "cancel glyph", "picture"])
        self.assertEqual(base["picture"][0], [61, 71])
        for what, (size, small) in base.items():
            with self.subTest(what=what):
                size_144 = found[144][what][0]
                for side, at_96, at_144 in zip("wh", size, size_144):
                    self.assertLessEqual(abs(at_144 - at_96 * 1.5), 1, (side, size, size_144))
                self.assertEqual(found[192][what][0], [2 * size[0], 2 * size[1]])
                self.assertTrue(found[192][what][1] == enlarged(small, 2), "2x2 blocks")
