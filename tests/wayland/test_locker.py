"""Never deaf under, nor over, a screen locker: when a locker takes the focus from the scene's
surfaces, or holds all input as the scene shows (swaylock's input inhibitor), the scene goes
away: without --idle the program ends, exit code 0, no line."""

import subprocess
import unittest

from swaybench import VirtualPointer, WaylandTestCase, as_nobody, read_ppm, wait_until

GREEN = "00ff00"


class Locker:
    """swaylock in one colour on the sway, until stopped."""

    def __init__(self, sway):
        self.process = subprocess.Popen(as_nobody(["swaylock", "-c", GREEN], sway.env),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(20)


class LockerTest(WaylandTestCase):

    def start_locker(self, sway):
        locker = self.own(Locker(sway))
        shot = sway.directory + "/locked.ppm"

        def locked():
            if locker.process.poll() is not None:
                raise AssertionError("swaylock ended (%s)" % locker.process.returncode)
            pixels = read_ppm(sway.screenshot("HEADLESS-1", shot))[2] if sway.screenshot(
                "HEADLESS-1", shot) else b""
            return pixels[:3] == b"\x00\xff\x00" and pixels.count(pixels[:3]) * 3 == len(pixels)
        wait_until(locked, 30, "swaylock's colour over the output", interval=0.1)
        return locker

    def expect_gone(self, program):
        self.assertEqual(program.wait(), 0, program.stderr())
        self.assertEqual(program.stderr(), "")

    def test_a_locker_taking_the_focus_makes_the_scene_go_away(self):
        sway = self.start_sway()
        program = self.start_shown(sway)
        self.own(VirtualPointer(sway))
        # The new pointer enters the surface: the scene has the input and stays.
        self.expect_runs_on(program, 2.0)
        self.start_locker(sway)
        self.expect_gone(program)

    def test_a_scene_shown_under_a_lockers_grab_goes_away(self):
        sway = self.start_sway()
        self.own(VirtualPointer(sway))
        self.start_locker(sway)
        program = self.start_program(sway, ["--background", "fill"])
        self.expect_gone(program)


if __name__ == "__main__":
    unittest.main()
