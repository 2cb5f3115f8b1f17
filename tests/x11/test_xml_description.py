"""The description of the program for XScreenSaver's settings program (x11/vedadazeraz.xml):
well-formed, complete, in the dialog's words, every command line it can make is one the program
takes, and every control shows the program's own default."""

import os
import re
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

import x11bench
from x11bench import Process, TestWindow, X11TestCase, Xvfb, alive, wait_until

XML = os.path.join(x11bench.source_dir(), "x11", "vedadazeraz.xml")
# Options for tests, the window, the own window and the display, not for the settings program;
# and the "off" of two switches that are off unless the settings file says otherwise (the
# settings program's box left clear gives the program's default, which is off).
NOT_FOR_THE_SETTINGS_PROGRAM = {"--window-id", "--root", "--window", "--geometry", "--display",
                                "--seed", "--frames", "--help", "--no-fps", "--no-music",
                                "--install", "--noinstall", "--visual", "--mono", "--pair",
                                "--wayland", "--idle"}


def parse(args):
    """Runs the program's option parser on args: (exit code, stderr). --help after them makes
    the run stop once they are read, drawing nothing."""
    result = subprocess.run([x11bench.program()] + args + ["--help"], capture_output=True,
                            text=True, timeout=30, env=dict(os.environ, DISPLAY=""))
    return result.returncode, result.stderr


def parsed(args):
    """What the program's option parsing makes of args: {name: value}, the warnings under
    "warning" as a list."""
    result = subprocess.run([os.environ["VZ_OPTIONS_DUMP"]] + args, capture_output=True,
                            text=True, timeout=30)
    values = {"warning": []}
    for line in result.stdout.splitlines():
        name, value = line.split("=", 1)
        if name == "warning":
            values["warning"].append(value)
        else:
            values[name] = value
    values["exit"] = result.returncode
    return values


def command_piece(template, value):
    """An arg attribute with its value put in, split as the settings program splits it."""
    return [piece.replace("%", value) for piece in template.split()]


def control_states(element):
    """The command-line pieces of a control as the settings program shows it by default, and of
    each state the user can switch it to, as (default, [other states]). Text that is left empty
    gives nothing."""
    tag = element.tag
    if tag == "number":
        template = element.get("arg")
        default = command_piece(template, element.get("default"))
        return default, [command_piece(template, element.get(k)) for k in ("low", "high")]
    if tag == "boolean":
        # Shown ticked when it says what clearing it does, clear when it says what ticking does.
        return [], [element.get("arg-set", element.get("arg-unset")).split()]
    if tag == "select":
        pieces = [o.get("arg-set", "").split() for o in element.iter("option")]
        default = next((p for p in pieces if not p), pieces[0])
        return default, [p for p in pieces if p is not default]
    if tag in ("string", "file"):
        default = element.get("default")
        return (command_piece(element.get("arg"), default) if default else []), []
    return None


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

    def test_every_value_it_can_set_is_taken_and_one_step_beyond_a_range_is_told_and_replaced(self):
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
                        self.assertEqual(code, 0)
                        self.assertEqual(len(stderr.splitlines()), 1, stderr)
                        self.assertIn(option, stderr)
                        self.assertIn(f'"{beyond}"', stderr)
                        defaults = parsed([])
                        self.assertEqual(parsed([option, str(beyond)]),
                                         dict(defaults, warning=parsed([option, str(beyond)])
                                              ["warning"]))

    def test_every_control_shows_the_programs_own_default(self):
        nothing = parsed([])
        self.assertEqual((nothing["exit"], nothing["warning"]), (0, []))
        controls = [e for e in self.root.iter() if control_states(e) is not None]
        self.assertGreaterEqual(len(controls), 15)
        for element in controls:
            default, others = control_states(element)
            with self.subTest(control=element.get("id"), args=default):
                self.assertEqual(parsed(default), nothing)
            # Each other state changes something: a box ticked that does nothing would show the
            # program's default wrongly.
            for other in others:
                with self.subTest(control=element.get("id"), args=other):
                    result = parsed(other)
                    self.assertEqual((result["exit"], result["warning"]), (0, []))
                    if other != default:
                        self.assertNotEqual(result, nothing)

    def test_the_frame_rate_covers_the_stock_range_and_can_be_shown(self):
        delay = next(e for e in self.root.iter("number") if e.get("arg").startswith("--delay "))
        self.assertEqual((delay.get("low"), delay.get("high"), delay.get("convert")),
                         ("0", "100000", "invert"))
        fps = [e for e in self.root.iter("boolean") if e.get("arg-set") == "--fps"]
        self.assertEqual([e.get("_label") for e in fps], ["Show frame rate"])
        self.assertEqual(parsed(["--fps"])["fps"], "1")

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
        # The frame rate and its display, which the dialog does not offer, have labels of their
        # own, those of the stock descriptions.
        own = [e.get("_label") for e in self.root.iter("number")
               if e.get("arg").startswith("--delay ")] + ["Show frame rate"]
        for label in labels:
            if label in own or label.isdigit() or label == "Vedadazeraz":
                continue
            with self.subTest(label=label):
                self.assertIn(label, dialog_texts)
        for word in ("飛行機の数", "木の数", "雲の数", "背景ｽﾋﾟｰﾄﾞ", "ﾃﾞｽｸﾄｯﾌﾟ", "塗りつぶし",
                     "ビットマップ", "雲を流す", "木をつける", "大きい飛行機", "音楽をならす"):
            self.assertIn(word, labels)


class UnusableValueTest(X11TestCase):

    def test_a_value_it_cannot_use_is_told_in_one_line_and_the_scene_runs_with_the_default(self):
        xvfb = self.own(Xvfb(320, 240, directory=self.directory))
        window = self.own(TestWindow(xvfb.display, 320, 240))
        # As the settings program runs it into its preview: the window, then the entry's options.
        args = [x11bench.program(), "--window-id", hex(window.id), "--background", "fill",
                "--fill-color", "no such\x1bcolour", "--planes", "99", "--seed", "7", "--no-show-trees",
                "--no-show-clouds", "--no-big-plane"]
        program = self.own(Process(args, xvfb.env({"XDG_CONFIG_HOME": self.directory}),
                                   self.directory))
        cyan = (0x00, 0xFF, 0xFF)  # the fill colour's default

        def default_fill_shown():
            shot = xvfb.screenshot(os.path.join(self.directory, "preview.png"))
            return x11bench.colour_histogram(shot).get(cyan, 0) > 320 * 240 // 2
        wait_until(default_fill_shown, 30, "the default fill colour on screen")
        self.assertTrue(alive(program.pid), program.stderr())
        lines = program.stderr().splitlines()
        self.assertEqual(len(lines), 2, program.stderr())
        self.assertIn('"no such\\x1bcolour" for --fill-color', lines[0])
        self.assertIn('"99" for --planes', lines[1])

    def test_a_picture_it_cannot_load_is_told_with_its_option_and_the_scene_runs(self):
        xvfb = self.own(Xvfb(320, 240, directory=self.directory))
        window = self.own(TestWindow(xvfb.display, 320, 240))
        missing = os.path.join(self.directory, "no such\ttree.bmp")
        args = [x11bench.program(), "--window-id", hex(window.id), "--background", "fill",
                "--tree-sheet", missing, "--seed", "7"]
        program = self.own(Process(args, xvfb.env({"XDG_CONFIG_HOME": self.directory}),
                                   self.directory))
        wait_until(lambda: program.stderr().endswith("\n"), 30, "the program's line")
        self.assertTrue(alive(program.pid), program.stderr())
        lines = program.stderr().splitlines()
        self.assertEqual(len(lines), 1, program.stderr())
        self.assertIn('--tree-sheet "' + missing.replace("\t", "\\t") + '": ', lines[0])
        self.assertTrue(lines[0].endswith(": the built-in picture is used"), lines[0])


if __name__ == "__main__":
    sys.exit(x11bench.main())
