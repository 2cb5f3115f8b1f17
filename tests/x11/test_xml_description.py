"""The description of the program for XScreenSaver's settings program (x11/vedadazeraz.xml):
well-formed, complete, in English with the dialog's words beside, every command line it can make
is one the program takes, and every control shows the program's own default, which is also what
runs under the daemon, whatever the settings file says."""

import os
import re
import subprocess
import sys
import tempfile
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


# A settings folder without a settings file, so that no file of the machine's user counts.
NO_SETTINGS = tempfile.TemporaryDirectory(prefix="vz-no-settings-")
# The settings program's preview and the daemon both name the window in XSCREENSAVER_WINDOW.
DAEMON_WINDOW = "0x400008"
# A settings file that says otherwise than every default it names.
CONTRARY = ("[VedadaZeraz]\nDesktop=0\nFills=1\nKumo=0\nPNum=30\nBSpeed=9\nLBack=255\n"
            "Music=1\nLMusic=/no such/tune.mid\n")


def parsed(args, config_home=None, window=None):
    """What the program makes of args over the settings it reads from config_home's settings
    file (none by default), with XSCREENSAVER_WINDOW set to window (unset by default): {name:
    value}, the warnings under "warning" and what reading the file said under "said", as
    lists."""
    env = {k: v for k, v in os.environ.items() if k != "XSCREENSAVER_WINDOW"}
    env["XDG_CONFIG_HOME"] = config_home or NO_SETTINGS.name
    if window is not None:
        env["XSCREENSAVER_WINDOW"] = window
    result = subprocess.run([os.environ["VZ_OPTIONS_DUMP"]] + args, capture_output=True,
                            text=True, timeout=30, env=env)
    values = {"warning": [], "said": []}
    for line in result.stdout.splitlines():
        name, value = line.split("=", 1)
        if name in ("warning", "said"):
            values[name].append(value)
        else:
            values[name] = value
    values["exit"] = result.returncode
    return values


def write_settings(folder, text):
    """The settings file under folder (as XDG_CONFIG_HOME), holding text; its path."""
    path = os.path.join(folder, "vedadazeraz", "settings.ini")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    return path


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


def default_panels(root):
    """The command lines the settings program gives the daemon for the panel as it first shows
    it: the command's own arguments and, for each control, what its default state says; once
    with the numbers at their defaults spelt out and once without them, as a control left at its
    default passes nothing."""
    command = [piece for c in root.iter("command") for piece in c.get("arg").split()]
    states = [(e.tag, control_states(e)) for e in root.iter() if control_states(e) is not None]
    spelt = command + [p for _, (default, _) in states for p in default]
    quiet = command + [p for tag, (default, _) in states if tag != "number" for p in default]
    return [spelt, quiet]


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

    def test_labels_are_english_with_the_dialogs_word_beside(self):
        form = os.path.join(x11bench.source_dir(), "dialog", "aniset_description.cpp")
        with open(form, encoding="utf-8") as f:
            dialog_texts = set(re.findall(r'"([^"\\]*)"', f.read()))
        labels = [e.get("_label") for e in self.root.iter() if e.get("_label")]
        labels += [e.get(k) for e in self.root.iter("number")
                   for k in ("_low-label", "_high-label")]
        beside = []
        for label in labels:
            with self.subTest(label=label):
                english, word = re.fullmatch(r"([^()]*?)(?: \(([^()]+)\))?", label).groups()
                # Words a reader of English reads, in the stock descriptions' sentence case.
                self.assertRegex(english, r"^[A-Z0-9][A-Za-z0-9 ]*$")
                if word:
                    self.assertIn(word, dialog_texts)
                    beside.append(word)
        # Every setting the dialog offers is found by the dialog's word.
        for word in ("飛行機の数", "木の数", "雲の数", "背景ｽﾋﾟｰﾄﾞ", "ﾃﾞｽｸﾄｯﾌﾟ", "塗りつぶし",
                     "ビットマップ", "雲を流す", "木をつける", "大きい飛行機", "音楽をならす"):
            self.assertIn(word, beside)

    def test_the_default_panel_runs_the_defaults_whatever_the_settings_file_says(self):
        with tempfile.TemporaryDirectory(prefix="vz-contrary-") as folder:
            path = write_settings(folder, CONTRARY)
            defaults = parsed([])
            # The seventeen settings, whose names the dump writes capitalised.
            settings = [k for k in defaults if k[0].isupper()]
            self.assertEqual(len(settings), 17)
            # Outside the daemon the file stays what it was: its settings under the options.
            own = parsed(["--planes", "12"], config_home=folder)
            self.assertEqual((own["PNum"], own["Fills"], own["Kumo"], own["LBack"]),
                             ("12", "1", "0", "255"))
            for panel in default_panels(self.root):
                with self.subTest(command_line=panel):
                    run = parsed(panel, config_home=folder, window=DAEMON_WINDOW)
                    self.assertEqual((run["exit"], run["warning"], run["said"]), (0, [], []))
                    self.assertEqual(run, parsed(panel, window=DAEMON_WINDOW))
                    self.assertEqual({k: run[k] for k in settings},
                                     {k: defaults[k] for k in settings})
            with open(path) as f:
                self.assertEqual(f.read(), CONTRARY)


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


class DefaultPanelTest(X11TestCase):

    def test_its_preview_shows_the_defaults_over_a_settings_file_that_says_otherwise(self):
        xvfb = self.own(Xvfb(320, 240, directory=self.directory))
        window = self.own(TestWindow(xvfb.display, 320, 240))
        path = write_settings(self.directory, CONTRARY)
        before = os.stat(path)
        # As the settings program runs its preview: the entry's command line, then the window,
        # which it names in XSCREENSAVER_WINDOW too.
        panel = default_panels(ElementTree.parse(XML).getroot())[1]
        args = [x11bench.program()] + panel + ["--window-id", hex(window.id), "--seed", "7"]
        env = xvfb.env({"XDG_CONFIG_HOME": self.directory, "HOME": self.directory,
                        "XSCREENSAVER_WINDOW": hex(window.id)})
        program = self.own(Process(args, env, self.directory))
        cyan, red = (0x00, 0xFF, 0xFF), (0xFF, 0x00, 0x00)  # LBack's default, the file's

        def shot(name):
            return xvfb.screenshot(os.path.join(self.directory, name + ".png"))

        # No screenshot hangs on the window: the default ground falls back to LBack's default.
        wait_until(lambda: x11bench.colour_histogram(shot("panel")).get(cyan, 0) > 320 * 240 // 4,
                   30, "the default fill colour on screen")
        wait_until(lambda: not x11bench.same_pictures(shot("panel"), shot("next")), 30,
                   "the scene to move")
        self.assertLess(x11bench.colour_histogram(shot("panel")).get(red, 0), 320 * 240 // 100)
        self.assertTrue(alive(program.pid), program.stderr())
        program.proc.terminate()
        program.wait()
        # The file's music cannot be played: read, it would have been told and switched off.
        self.assertNotIn("music", program.stderr())
        with open(path) as f:
            self.assertEqual(f.read(), CONTRARY)
        self.assertEqual(os.stat(path).st_mtime_ns, before.st_mtime_ns)


if __name__ == "__main__":
    sys.exit(x11bench.main())
