"""The whole-pixel scale of the full-screen saver (/s) on the bench's Xorg: at 96, 144 and 192
DPI (LogPixels, read when a process starts), on one 1920 x 1080 monitor and on a 3840 x 2160 one
beside a 1920 x 1080 one, every monitor shows its scene as s x s blocks of screen pixels (s the
DPI / 96 rounded, halves up), and taken one pixel a block they are the memory canvas frame at
ceil(W / s) x ceil(H / s). A stored Scale of 1 or 3 wins over the DPI.

Layouts are in X pixels, (width, height, x, y) per monitor, the first primary at (0, 0)."""

import time
import unittest

import winebench as wb
from bench_pictures import MemoryFrames
from bench_windows import start_ready_saver

DESKTOP = r"HKCU\Control Panel\Desktop"

# Trees on the tiled ground scrolling down, nothing flying: a frame follows from the scene's
# size, the clock second of the set-up and the scroll position, which comes back to 0 after
# H / gcd(SPEED, H) frames: at most 18 for every scene height here (2160, 1080, 720, 540, 360).
SPEED = 120
TREES = {"Desktop": 0, "Fills": 0, "Bitmap": 1, "Wood": 1, "WNum": 40, "BSpeed": SPEED,
         "PNum": 0, "KNum": 0, "Kumo": 0, "Bigplane": 0, "Music": 0}

ONE = [(1920, 1080, 0, 0)]
TWO = [(3840, 2160, 0, 0), (1920, 1080, 3840, 0)]


def scale_for(dpi):
    return min(8, max(1, (dpi + 48) // 96))


def scene_length(screen, scale):
    return -(-screen // scale)


def taken_block_by_block(pixels, width, height, scale):
    """The RGB bytes of a width x height screen part taken one pixel a block, when the part is
    made of scale x scale blocks (cut at the right and bottom edges); None when it is not."""
    stride, step = width * 3, scale * 3
    scene = bytearray()
    for top in range(0, height, scale):
        row = pixels[top * stride:(top + 1) * stride]
        if any(pixels[y * stride:(y + 1) * stride] != row
               for y in range(top + 1, min(top + scale, height))):
            return None
        # Channel c of every block's first pixel, then of its j-th: the same wherever the block
        # has a j-th pixel.
        firsts = [row[c::step] for c in range(3)]
        for j in range(1, scale):
            for c in range(3):
                column = row[3 * j + c::step]
                if column != firsts[c][:len(column)]:
                    return None
        sampled = bytearray(scene_length(width, scale) * 3)
        for c in range(3):
            sampled[c::3] = firsts[c]
        scene += sampled
    return bytes(scene)


class PixelScaleTest(wb.WineTestCase):

    def setUp(self):
        super().setUp()
        wb.set_password_switch(None)

    def start_at(self, layout, dpi, stored=None):
        """A /s run over `layout` with the system at `dpi` and Scale `stored` (None: not
        stored) -> the clock seconds of its set-up."""
        wb.set_store(dict(TREES, Scale=stored) if stored is not None else TREES)
        wb.set_monitor_layout(layout)
        pointer = (300, 200)
        wb.set_cursor_pos(*pointer)
        wb.reg_add(DESKTOP, "LogPixels", dpi, kind="REG_DWORD")
        began = time.time()
        try:
            process, _ = start_ready_saver(self, pointer)
        finally:
            wb.reg_delete(DESKTOP, "LogPixels")  # read once, when the process starts
        return process, range(int(began), int(time.time()) + 1)

    def assert_blocks_of_the_scene(self, layout, scale, references, unlike=None):
        """Waits for a screenshot in which every monitor shows scale x scale blocks that are,
        one pixel a block, a frame of its reference (MemoryFrames), other than the one it found
        in `unlike` -> what each found."""
        unlike = unlike or [None] * len(layout)
        found = []

        def every_monitor_matches():
            shot = wb.screenshot()
            found[:] = []
            for (width, height, x, y), reference in zip(layout, references):
                part = wb.screen_part(shot, [x, y, x + width, y + height])
                scene = taken_block_by_block(part, width, height, scale)
                found.append(scene is not None and reference.find(scene))
            return all(found) and all(f != u for f, u in zip(found, unlike))
        wb.wait_until(every_monitor_matches, timeout=120,
                      what="every monitor showing its scene in %d x %d blocks (found %r)"
                      % (scale, scale, found))
        return list(found)

    def check_run(self, layout, dpi, stored, scale):
        process, seconds = self.start_at(layout, dpi, stored)
        references = [MemoryFrames(scene_length(w, scale), scene_length(h, scale), seconds,
                                     SPEED, TREES)
                      for w, h, _, _ in layout]
        first = self.assert_blocks_of_the_scene(layout, scale, references)
        # Frames after the first go as their scroll and their enlarged strips, and the scenes
        # go on.
        self.assert_blocks_of_the_scene(layout, scale, references, unlike=first)
        self.assertTrue(process.running())
        wb.xdotool("click", "1")
        self.assertEqual(process.wait(20), 0)
        wb.stop_started()

    def test_every_monitor_shows_its_scene_in_blocks_of_the_dpis_scale(self):
        for dpi in (96, 144, 192):
            for layout in (ONE, TWO):
                with self.subTest(dpi=dpi, layout=layout):
                    self.check_run(layout, dpi, None, scale_for(dpi))

    def test_a_stored_scale_wins_over_the_dpi(self):
        for stored in (1, 3):
            with self.subTest(stored=stored):
                self.check_run(ONE, 192, stored, stored)


if __name__ == "__main__":
    unittest.main()
