"""The GDI canvas gives the same pixels as the memory canvas: fills, the three raster operations
with clipping on every side, masked sprites, the whole flight scene for forty frames on a tiled
and on a desktop ground, and the one-to-one presentation (gdi_canvas_check prints one line per
step and a total)."""

import os
import unittest

import winebench as wb


class GdiCanvasTest(wb.WineTestCase):
    def test_gdi_and_memory_canvases_agree_pixel_for_pixel(self):
        resources = wb.windows_path(os.path.join(wb.source_dir(), "resources"))
        result = wb.run([wb.program("gdi_canvas_check"), resources], timeout=120)
        lines = [line for line in result.stdout.splitlines() if "mismatches=" in line]
        counts = {line.split()[0]: int(line.split("mismatches=")[1]) for line in lines}
        self.assertIn("scene-frame-40", counts, result)
        self.assertIn("copy-srcand", counts, result)
        self.assertEqual({step: n for step, n in counts.items() if n}, {}, result)
        self.assertEqual(counts.get("total"), 0, result)
        self.assertEqual(result.code, 0, result)


if __name__ == "__main__":
    unittest.main()
