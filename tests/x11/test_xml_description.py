"""The description of the program for XScreenSaver's settings program (x11/vedadazeraz.xml):
well-formed, complete, in the dialog's words, and every command line it can make is one the
program takes."""

import os
import re
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

import x11bench

XML = os.path.join(x11bench.source_dir(), "x11", "vedadazeraz.xml")
# Options for tests, the window and the own window, not for the settings program.
NOT_FOR_THE_SETTINGS_PROGRAM = {"--window-id", "--root", "--geometry", "--seed", "--frames",
                                "--help"}


def parse(args):
    """Runs the program's option parser on args: (exit code, stderr). --help after them makes
    the run stop once they are read, drawing nothing."""
    result = subprocess.run([x11bench.program()] + args + ["--help"], capture_output=True,
                            text=True, timeout=30, env=dict(os.environ, DISPLAY=""))
    return result.returncode, result.stderr


def usage_options():
    """The options the program's usage text offers, --[no-]x spelt out as both."""
    result = subprocess.run([x11bench.program(), "--help"], capture_output=True, text=True,
                            timeout=30)
    names = set()
    for spelling in re.findall(r"--(?:\[no-\])?[a-z][a-z-]*", result.stdout):
        if spelling.startswith("--[no-]"):
            names.update({"--" + spelling[7:], "--no-" + spelling[7:]})
        else:
            names.add(spelling)
    return names


def widget_arguments(element):
    """Every command-line piece a widget can produce: (option, [values to try])."""
    tag = element.tag
    if tag == "number":
        option = element.get("arg").split()[0]
        low, high, default = (element.get(k) for k in ("low", "high", "default"))
        return [(option, [low, high, default])]
    if tag == "boolean":
        return [(element.get(k).split()[0], [None]) for k in ("arg-set", "arg-unset")
                if element.get(k)]
    if tag == "option" and element.get("arg-set"):
        option, value = element.get("arg-set").split()
        return [(option, [value])]
    if tag == "file":
        return [(element.get("arg").split()[0], ["/tmp/any file.bmp"])]
    if tag == "string":
        return [(element.get("arg").split()[0], ["#000000", "#FFFFFF", "#00FFFF"])]
    return []


class XmlDescriptionTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.root = ElementTree.parse(XML).getroot()

    def widgets(self):
        return [e for e in self.root.iter() if widget_arguments(e)]

    def test_names_the_program_and_runs_it_on_the_daemons_window(self):
        self.assertEqual(self.root.tag, "screensaver")
        self.assertEqual(self.root.get("name"), os.path.basename(x11bench.program()))
        self.assertEqual([c.get("arg") for c in self.root.iter("command")], ["--root"])
        description = self.root.find("_description").text
        self.assertIn("planes", description)

    def test_every_value_it_can_set_is_taken_and_one_step_beyond_a_range_is_refused(self):
        for element in self.widgets():
            for option, values in widget_arguments(element):
                for value in values:
                    args = [option] + ([value] if value is not None else [])
                    with self.subTest(args=args):
                        code, stderr = parse(args)
                        self.assertEqual((code, stderr), (0, ""))
            # The delay is the program's own; the other numbers are settings with fixed ranges.
            if element.tag == "number" and not element.get("arg").startswith("--delay "):
                option = element.get("arg").split()[0]
                for beyond in (int(element.get("low")) - 1, int(element.get("high")) + 1):
                    with self.subTest(option=option, beyond=beyond):
                        code, stderr = parse([option, str(beyond)])
                        self.assertEqual(code, 1)
                        self.assertIn(option, stderr)

    def test_offers_every_setting_of_the_program(self):
        offered = {option for e in self.widgets() for option, _ in widget_arguments(e)}
        # A check box that is ticked by default says "--no-x" when cleared and nothing when
        # ticked, which is "--x", the program's default: it offers both.
        offered |= {"--" + e.get("arg-unset")[5:] for e in self.root.iter("boolean")
                    if e.get("arg-unset", "").startswith("--no-")}
        self.assertEqual(offered, usage_options() - NOT_FOR_THE_SETTINGS_PROGRAM)

    def test_labels_are_the_words_of_the_settings_dialog(self):
        form = os.path.join(x11bench.source_dir(), "dialog", "aniset_description.cpp")
        with open(form, encoding="utf-8") as f:
            dialog_texts = set(re.findall(r'"([^"\\]*)"', f.read()))
        labels = [e.get("_label") for e in self.root.iter() if e.get("_label")]
        labels += [e.get(k) for e in self.root.iter("number")
                   for k in ("_low-label", "_high-label")]
        # The frame rate, which the dialog does not offer, has a label of its own.
        own = [e.get("_label") for e in self.root.iter("number")
               if e.get("arg").startswith("--delay ")]
        for label in labels:
            if label in own or label.isdigit() or label == "Vedadazeraz":
                continue
            with self.subTest(label=label):
                self.assertIn(label, dialog_texts)
        for word in ("飛行機の数", "木の数", "雲の数", "背景ｽﾋﾟｰﾄﾞ", "ﾃﾞｽｸﾄｯﾌﾟ", "塗りつぶし",
                     "ビットマップ", "雲を流す", "木をつける", "大きい飛行機", "音楽をならす"):
            self.assertIn(word, labels)


if __name__ == "__main__":
    sys.exit(x11bench.main())
