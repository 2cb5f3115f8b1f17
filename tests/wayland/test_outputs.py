"""Outputs coming and going while the program runs: a new one is covered with a scene of its
own; one taken away is let go and the others run on; the last one taken away (its surface
closed) ends the run. The display can take every output back and cover them again (the idle
mode's scene going and coming)."""

import unittest

from swaybench import WaylandTestCase, built


class OutputsTest(WaylandTestCase):

    def test_an_output_added_while_running_gets_a_scene_of_its_own(self):
        sway = self.start_sway(((640, 480),))
        program = self.start_shown(sway)
        sway.msg("create_output")
        added = [name for name in sway.outputs() if name != "HEADLESS-1"]
        self.assertEqual(len(added), 1, sway.outputs())
        width, height = sway.outputs()[added[0]][2:]
        self.expect_frame(sway, added[0], (width, height), 1, ["Desktop=0", "Fills=1"],
                          program=program)
        self.assertTrue(program.running(), program.stderr())

    def test_an_output_taken_away_is_let_go_and_the_last_ends_the_run(self):
        sway = self.start_nested_sway(2)
        program = self.start_shown(sway)
        sway.remove_output("WL-2")
        self.expect_runs_on(program)
        self.assertEqual(list(sway.outputs()), ["WL-1"])
        sway.msg("create_output")
        for name in sway.outputs():
            self.expect_frame(sway, name, None, 1, ["Desktop=0", "Fills=1"], program=program)
        for name in list(sway.outputs()):
            sway.remove_output(name)
        self.assertEqual(program.wait(), 0, program.stderr())
        self.assertEqual(program.stderr(), "")

    def test_every_output_taken_back_is_covered_again_at_its_size(self):
        sway = self.start_sway(((640, 480), (800, 600)))
        done = sway.run([built("VZ_COVER_AGAIN", "tests", "wayland", "programs", "cover_again")],
                        text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.splitlines(),
                         ["covered 640x480 800x600", "uncovered 0", "covered 640x480 800x600"])


if __name__ == "__main__":
    unittest.main()
