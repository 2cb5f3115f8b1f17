"""How a run ends: on the first key, button or pointer motion after the pointer entered (the
enter itself is no motion), on an ending signal (dying of it), on the compositor going away."""

import signal
import unittest

from swaybench import VirtualPointer, WaylandTestCase

LOST = "the connection to the Wayland compositor was lost"


class EndingTest(WaylandTestCase):

    def expect_exit_zero(self, program, line=None):
        self.assertEqual(program.wait(), 0, program.stderr())
        said = program.stderr()
        if line is None:
            self.assertEqual(said, "")
        else:
            self.assertEqual(said.count("\n"), 1, said)
            self.assertIn(line, said)

    def test_pointer_motion_after_the_enter_ends_the_run(self):
        sway = self.start_sway()
        program = self.start_shown(sway)
        pointer = self.own(VirtualPointer(sway))
        # The new pointer enters the surface under it; that alone is no reason to end.
        self.expect_runs_on(program)
        pointer.send_until("move 5 5", lambda: not program.running(), "a motion to end it")
        self.expect_exit_zero(program)

    def test_a_button_or_the_wheel_ends_the_run(self):
        for command in ("button", "scroll"):
            with self.subTest(command=command):
                sway = self.start_sway()
                program = self.start_shown(sway)
                pointer = self.own(VirtualPointer(sway))
                pointer.send_until(command, lambda: not program.running(), command + " to end it")
                self.expect_exit_zero(program)

    def test_a_key_ends_the_run(self):
        sway = self.start_sway()
        program = self.start_shown(sway)
        sway.type_key_until(lambda: not program.running(), "a key to end the run")
        self.expect_exit_zero(program)

    def test_ending_signals_end_it_at_once_and_it_dies_of_them(self):
        sway = self.start_sway()
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name):
                program = self.start_shown(sway)
                program.process.send_signal(number)
                self.assertEqual(program.wait(10), -number, program.stderr())
                self.assertEqual(program.stderr(), "")

    def test_the_compositor_going_away_ends_it_with_one_line(self):
        sway = self.start_sway()
        program = self.start_shown(sway)
        sway.stop()
        self.expect_exit_zero(program, LOST)


if __name__ == "__main__":
    unittest.main()
