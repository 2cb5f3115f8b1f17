"""The saver's frame bench runs on the real full-screen saver window and reports every part of
the frame at the size of the screen, in milliseconds and as ratios to the two-frame memcpy."""

import json
import os
import unittest

import winebench as wb
from bench_wine import SCREEN, windows_build_dir

PARTS = ("memcpy2", "step", "ground", "objects", "present", "whole", "scroll")


class FrameBenchTest(wb.WineTestCase):
    def test_reports_every_part_of_a_frame_at_the_screen_size(self):
        bench = os.path.join(windows_build_dir(), "bench", "saver_frame_bench.exe")
        self.assertTrue(os.path.isfile(bench), bench)
        result = wb.run([bench, "--reps", "3"], timeout=120)
        self.assertEqual(result.code, 0, result)
        report = json.loads(result.stdout.strip().splitlines()[-1])
        self.assertEqual((report["width"], report["height"]), tuple(SCREEN), report)
        self.assertEqual(report["reps"], 3, report)
        for part in PARTS:
            self.assertGreater(report[part + "_ms"], 0, part)
        for part in ("step", "present", "whole", "scroll"):
            expected = report[part + "_ms"] / report["memcpy2_ms"]
            self.assertAlmostEqual(report[part + "_ratio"], expected, delta=0.01 + expected * 0.01)


if __name__ == "__main__":
    unittest.main()
