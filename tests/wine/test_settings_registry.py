"""The settings store against the real registry: registry_check drives the store, `wine reg`
(and a regedit import for data that reg cannot write) observes and prepares the values."""

import unittest

import winebench as wb

DEFAULT_LINES = [
    "BSpeed=3", "PNum=10", "KNum=10", "WNum=30", "Desktop=1", "Fills=0", "Bitmap=0", "Wood=1",
    "Kumo=1", "Bigplane=1", "Music=0", "LMusic=", "LBack=16776960", "LBitmap=", "LKumo=",
    "LWood=", "LBplane=",
]
DEFAULT_TEXTS = [line.split("=", 1) for line in DEFAULT_LINES]


def check(*args, env=None):
    """Run registry_check with `args` -> its stdout lines."""
    res = wb.run([wb.program("registry_check")] + list(args), env=env)
    if res.code != 0:
        raise AssertionError("registry_check %s failed: %r" % (args, res))
    return res.stdout.splitlines()


def check_one(*args, env=None):
    lines = check(*args, env=env)
    if len(lines) != 1:
        raise AssertionError("registry_check %s printed %r" % (args, lines))
    return lines[0]


class SettingsRegistryTest(wb.WineTestCase):
    def setUp(self):
        super().setUp()
        wb.reg_delete(wb.STORE_ROOT)

    def tearDown(self):
        wb.reg_delete(wb.STORE_ROOT)
        super().tearDown()

    def test_first_read_gives_defaults_and_creates_only_the_key(self):
        self.assertFalse(wb.reg_key_exists(wb.STORE_ROOT))
        self.assertEqual(check("read-all"), DEFAULT_LINES)
        self.assertTrue(wb.reg_key_exists(wb.STORE_ROOT))
        self.assertFalse(wb.reg_key_exists(wb.STORE_KEY))

    def test_writing_the_defaults_stores_text_values(self):
        wb.reg_add(wb.STORE_KEY, "PNum", 30, kind="REG_DWORD")
        self.assertEqual(check_one("write-all-defaults"), "ok")
        for name, text in DEFAULT_TEXTS:
            self.assertEqual(wb.reg_query(wb.STORE_KEY, name), ("REG_SZ", text), name)
        self.assertEqual(check("read-all"), DEFAULT_LINES)

    def test_stored_texts_convert_as_the_store_reads_them(self):
        cases = [
            ("read-integer", "PNum", "10", "0x1E", "30"),
            ("read-integer", "PNum", "10", "$1E", "30"),
            ("read-integer", "PNum", "10", "X1e", "30"),
            ("read-integer", "PNum", "10", " 7", "7"),
            ("read-integer", "PNum", "10", "7 ", "10"),
            ("read-integer", "PNum", "10", "abc", "10"),
            ("read-integer", "PNum", "10", "", "10"),
            ("read-integer", "PNum", "10", "2147483648", "10"),
            ("read-integer", "LBack", "16776960", "0xFFFFFFFF", "-1"),
            ("read-bool", "Desktop", "1", "0", "0"),
            ("read-bool", "Desktop", "1", "abc", "1"),
            ("read-bool", "Fills", "0", "2", "1"),
            ("read-bool", "Fills", "0", "-1", "1"),
            ("read-bool", "Desktop", "1", "0x0", "0"),
            ("read-string", "LBitmap", "default", "", ""),
        ]
        for command, name, default, stored, expected in cases:
            with self.subTest(name=name, stored=stored):
                wb.reg_add(wb.STORE_KEY, name, stored)
                self.assertEqual(check_one(command, name, default), "value=" + expected)

    def test_value_types_and_names(self):
        wb.reg_add(wb.STORE_KEY, "pnum", 20)
        wb.reg_add(wb.STORE_KEY, "LWood", r"%WINDIR%\wood.bmp", kind="REG_EXPAND_SZ")
        wb.reg_add(wb.STORE_KEY, "KNum", 30, kind="REG_DWORD")
        wb.reg_add(wb.STORE_KEY, "BSpeed", "", kind="REG_BINARY")
        wb.import_reg4(wb.STORE_KEY, ['"WNum"=hex(1):31,32', '"LKumo"=hex(1):43,3a,5c,6b,00,78',
                                      '"Kumo"=hex(4):'])
        self.assertEqual(check_one("read-integer", "PNum", "10"), "value=20")
        self.assertEqual(check_one("read-string", "LWood", "x"), r"value=%WINDIR%\wood.bmp")
        self.assertEqual(check_one("read-integer", "KNum", "10"), "error='KNum' のﾃﾞｰﾀ型が不正です")
        self.assertEqual(check_one("read-string", "BSpeed", "x"), "value=")
        self.assertEqual(check_one("read-integer", "BSpeed", "3"), "value=3")
        self.assertEqual(check_one("read-integer", "WNum", "30"), "value=12")
        self.assertEqual(check_one("read-string", "LKumo", "x"), r"value=C:\k")
        self.assertEqual(check_one("read-bool", "Kumo", "0"), "value=0")
        self.assertEqual(check("read-all")[-1], "error='KNum' のﾃﾞｰﾀ型が不正です")
        self.assertEqual(check_one("write-integer", "KNUM", "7"), "ok")
        self.assertEqual(wb.reg_query(wb.STORE_KEY, "KNum"), ("REG_SZ", "7"))

    def test_japanese_paths_pass_through_code_page_932(self):
        self.assertEqual(check_one("acp"), "acp=932",
                         "the bench runs Wine in ja_JP.UTF-8 (code page 932)")
        music = r"C:\音楽\ソ表.mid"
        self.assertEqual(check_one("write-string", "LMusic", music), "ok")
        self.assertEqual(check_one("read-string", "LMusic", ""), "value=" + music)
        self.assertEqual(wb.reg_query(wb.STORE_KEY, "LMusic"), ("REG_SZ", music))
        cloud = r"D:\雲\ソ.bmp"
        wb.reg_add(wb.STORE_KEY, "LKumo", cloud)
        self.assertEqual(check_one("read-string", "LKumo", ""), "value=" + cloud)

    def test_text_the_code_page_cannot_hold_is_refused(self):
        latin = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        self.assertEqual(check_one("acp", env=latin), "acp=1252")
        wb.reg_add(wb.STORE_KEY, "LMusic", r"C:\old.mid")
        self.assertEqual(check_one("write-string", "LMusic", r"C:\音楽.mid", env=latin),
                         "error='LMusic' の設定に失敗しました")
        self.assertEqual(wb.reg_query(wb.STORE_KEY, "LMusic"), ("REG_SZ", r"C:\old.mid"))


if __name__ == "__main__":
    unittest.main()
