"""On GNOME's compositor (a headless mutter with two virtual monitors of different sizes, started
once for the file): a full-screen toplevel on each monitor shows the memory canvas's frame at
that monitor's size; the desktop ground, which GNOME offers no copy of, is the fill colour, told
in one line; input ends the run, a key once it is released; SIGTERM kills it."""

import os
import signal
import unittest

from desktopbench import GnomeSession, Mutter
from swaybench import Program, SEED, WaylandTestCase, frame_check, wait_until

FILL = (["--background", "fill", "--fill-color", "#3366cc"],
        ["Desktop=0", "Fills=1", "LBack=%d" % 0xCC6633])
KEY_A = 30  # evdev


class GnomeTest(WaylandTestCase):

    @classmethod
    def setUpClass(cls):
        cls.mutter_case = WaylandTestCase()
        cls.mutter_case.setUp()
        cls.mutter = cls.mutter_case.own(Mutter(os.path.join(cls.mutter_case.directory, "m")))

    @classmethod
    def tearDownClass(cls):
        cls.mutter_case.tearDown()

    def start(self, arguments):
        return self.own(Program(self.mutter, ["--seed", str(SEED)] + list(arguments),
                                "program%d" % len(self._owned)))

    def expect_frames(self, session, program, frames, settings):
        for connector, size in sorted(self.mutter.monitors.items()):
            shot = os.path.join(self.mutter.directory, "%s-%d.ppm" % (connector, frames))
            said = {}

            def shows():
                try:
                    session.send("shot", connector, size[0], size[1], shot)
                except AssertionError as e:
                    said["difference"] = str(e)
                    return False
                # Each monitor's scene seeds from the clock + its place among the outputs.
                said["difference"] = frame_check(shot, size, frames, settings,
                                                 number=int(connector.rsplit("-", 1)[1]))
                return said["difference"] is None
            try:
                wait_until(shows, 60, "frame %d on %s" % (frames, connector), interval=0.2)
            except AssertionError as e:
                raise AssertionError("%s: %s; stderr: %s"
                                     % (e, said["difference"], program.stderr()))

    def test_each_monitor_shows_its_frame_and_sigterm_ends_it(self):
        session = self.own(GnomeSession(self.mutter))
        for frames in (1, 2, 7):
            with self.subTest(frames=frames):
                program = self.start(FILL[0] + ["--frames", str(frames)])
                self.expect_frames(session, program, frames, FILL[1])
                program.process.send_signal(signal.SIGTERM)
                self.assertEqual(program.wait(), -signal.SIGTERM, program.stderr())
                self.assertEqual(program.stderr(), "")

    def test_the_desktop_ground_is_the_fill_colour_told_in_one_line(self):
        session = self.own(GnomeSession(self.mutter))
        with open(os.path.join(self.mutter.home, ".xscreensaver"), "w") as f:
            f.write("grabDesktopImages: True\n")
        program = self.start(["--background", "desktop", "--frames", "1"])
        self.expect_frames(session, program, 1, ["Desktop=0", "Fills=1"])
        said = program.stderr()
        self.assertEqual(said.count("\n"), 1, said)
        self.assertIn("no copy of its outputs", said)
        self.assertIn("filled with its colour", said)

    def test_input_ends_it_and_a_key_only_once_released(self):
        session = self.own(GnomeSession(self.mutter))
        program = self.start(FILL[0] + ["--frames", "1"])
        self.expect_frames(session, program, 1, FILL[1])
        # mutter makes the seat's keyboard and pointer at their first event: the key comes held
        # as the keyboard enters, the pointer enters where it is. Neither ends the run, and the
        # focus they give the toplevels keeps it from being taken for a locker's grab.
        session.send("input")
        session.send("key", KEY_A, "tap")
        session.send("motion", 5, 5)
        self.expect_runs_on(program, 2.0)
        session.send("key", KEY_A, "down")
        self.expect_runs_on(program)
        session.send("key", KEY_A, "up")
        self.assertEqual(program.wait(), 0, program.stderr())
        self.assertEqual(program.stderr(), "")
        program = self.start(FILL[0] + ["--frames", "1"])
        self.expect_frames(session, program, 1, FILL[1])
        self.expect_runs_on(program, 1.5)
        session.send("motion", 5, 5)
        self.assertEqual(program.wait(), 0, program.stderr())
        self.assertEqual(program.stderr(), "")

if __name__ == "__main__":
    unittest.main()
