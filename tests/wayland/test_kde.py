"""On KDE's compositor (kwin_wayland virtual, two outputs, started once for the file): the layer
shell covers each output with the memory canvas's frame of that output's own scene; as its own
idle start (--idle over ext_idle_notifier_v1) the program shows no scene while the seat is used,
a scene on every output once it is idle, none at the first input and the scene again at the next
idle period."""

import os
import signal
import threading
import time
import types
import unittest

from kwinbench import FakeInput, Kwin
from swaybench import Program, SEED, WaylandTestCase, frame_check, read_ppm, wait_until

FILL = ["Desktop=0", "Fills=1"]
IDLE = 1  # second


class KdeTest(WaylandTestCase):

    @classmethod
    def setUpClass(cls):
        cls.kwin_case = WaylandTestCase()
        cls.kwin_case.setUp()
        cls.kwin = cls.kwin_case.own(Kwin(os.path.join(cls.kwin_case.directory, "k")))

    @classmethod
    def tearDownClass(cls):
        cls.kwin_case.tearDown()

    def start(self, arguments, env=()):
        # Program runs on whatever has the compositor's folder and environment.
        host = types.SimpleNamespace(directory=self.kwin.directory,
                                     env=dict(self.kwin.env, **dict(env)))
        return self.own(Program(host, ["--seed", str(SEED), "--background", "fill",
                                       "--frames", "1"] + list(arguments),
                                "program%d" % len(self._owned)))

    def difference(self, number):
        """None when output `number` shows frame 1 of its own scene, else how it differs."""
        name = self.kwin.output_names[number]
        shot = self.kwin.screenshot(name, os.path.join(self.kwin.directory, name + ".ppm"))
        if shot is None:
            return "no screenshot of %s" % name
        # Each output's scene seeds from the clock + its place among the outputs.
        return frame_check(shot, self.kwin.size, 1, FILL, number=number)

    def bare(self):
        """True when every output shows one colour: no surface at all (kwin here has no
        desktop shell, and its screenshots leave out the cursor)."""
        for name in self.kwin.output_names:
            shot = self.kwin.screenshot(name, os.path.join(self.kwin.directory, name + ".ppm"))
            if shot is None:
                return False
            pixels = read_ppm(shot)[2]
            if pixels.count(pixels[:3]) * 3 != len(pixels):
                return False
        return True

    def expect_every_scene(self, program, what):
        said = {}

        def shown():
            said["differences"] = [self.difference(n)
                                   for n in range(len(self.kwin.output_names))]
            return not any(said["differences"])
        try:
            wait_until(shown, 120, what, interval=0.2)
        except AssertionError as e:
            raise AssertionError("%s: %s; stderr: %s" % (e, said.get("differences"),
                                                        program.stderr()))

    def assert_ends_by_sigterm(self, program, protocol_log=False):
        """SIGTERM ends it, and it said nothing (but the protocol log libwayland writes, each
        line of it with a time in brackets)."""
        program.process.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait(), -signal.SIGTERM, program.stderr())
        said = [line for line in program.stderr().splitlines()
                if not (protocol_log and line.startswith("["))]
        self.assertEqual(said, [])

    def test_the_layer_shell_covers_each_output_with_its_own_scene(self):
        program = self.start([])
        self.expect_every_scene(program, "frame 1 on every output")
        self.assertTrue(program.running(), program.stderr())
        self.assert_ends_by_sigterm(program)
        wait_until(self.bare, 30, "the outputs uncovered", interval=0.2)

    def test_each_idle_period_shows_a_scene_on_every_output_until_input(self):
        pointer = self.own(FakeInput(self.kwin))
        # The protocol log tells which of kwin's two idle protocols the program asked.
        program = self.start(["--idle", str(IDLE)], {"WAYLAND_DEBUG": "client"})
        # Input for longer than the idle time keeps the scene away: sent from a thread of its
        # own, so that slow screenshots never leave an idle period between two motions.
        using = threading.Event()
        using.set()
        failures = []

        def use():
            step = 1
            try:
                while using.is_set():
                    step = -step
                    pointer.send("move %d 0" % step)
                    time.sleep(0.05)  # input pacing, no wait for a condition
            except AssertionError as e:
                failures.append(e)
        user = threading.Thread(target=use)
        user.start()
        try:
            used_until = time.monotonic() + 3 * IDLE
            while time.monotonic() < used_until:
                self.assertTrue(self.bare(), "a surface while the seat is used")
        finally:
            using.clear()
            user.join(30)
        self.assertEqual(failures, [])
        self.expect_every_scene(program, "a scene on every output once idle")
        pointer.send_until("move 3 3", self.bare, "input to end the scene")
        self.assertTrue(program.running(), program.stderr())
        self.expect_every_scene(program, "the scene after the next idle period")
        said = program.stderr()
        self.assertRegex(said, r"ext_idle_notifier_v1@\d+\.get_idle_notification\(")
        self.assertNotIn("get_idle_timeout", said)
        self.assert_ends_by_sigterm(program, protocol_log=True)


if __name__ == "__main__":
    unittest.main()
