"""The full-screen saver (/s) over several monitors, on the bench's Xorg: one window over the
virtual screen, each monitor showing a scene of its own at its own size (held against the memory
canvas frames of that size), the end on input on the second monitor, and monitors that change
while it runs.

Layouts are in X pixels, (width, height, x, y) per monitor; Windows puts the primary monitor's
corner at (0, 0), so a monitor left of or above it has negative coordinates there.
"""

import os
import time
import unittest

import winebench as wb
from bench_music import TRACE_MCI, mci_trace, write_midi
from bench_pictures import MemoryFrames, frames_pass
from bench_windows import WS_EX_TOPMOST, start_ready_saver

WM_DISPLAYCHANGE = 0x007E

# Trees on the tiled ground scrolling down, nothing flying: a frame follows from the monitor's
# size, the clock second of the set-up (the trees' seed) and the scroll position, which comes
# back to 0 after H / gcd(8, H) frames (96 on 768 rows, 75 on 600).
SPEED = 8
TREES = {"Desktop": 0, "Fills": 0, "Bitmap": 1, "Wood": 1, "WNum": 40, "BSpeed": SPEED,
         "PNum": 0, "KNum": 0, "Kumo": 0, "Bigplane": 0, "Music": 0}

SIDE_BY_SIDE = [(1024, 768, 0, 0), (800, 600, 1024, 0)]
# The primary monitor right of the second and lower down: the second lies left of and above
# Windows' (0, 0).
PRIMARY_RIGHT = [(1024, 768, 800, 100), (800, 600, 0, 0)]


def x_rect(monitor):
    width, height, x, y = monitor
    return [x, y, x + width, y + height]


def scrolled_by(ground, frame, monitor):
    """How far `frame` shows `ground` scrolled down, rows pushed out at the bottom coming back
    at the top: a whole number of steps, not 0 (raw RGB bytes of the monitor's size); or None."""
    width, height = monitor[:2]
    stride = width * 3
    for rows in range(SPEED, height, SPEED):
        cut = (height - rows) * stride
        if frame == ground[cut:] + ground[:cut]:
            return rows
    return None


def seconds_since(began):
    """The clock seconds from `began` (time.time()) to now, both ends included."""
    return range(int(began), int(time.time()) + 1)


class MonitorScenesTest(wb.WineTestCase):

    def setUp(self):
        super().setUp()
        wb.set_store(TREES)
        wb.set_password_switch(None)

    def start(self, layout, pointer):
        """Lays the monitors out (the first primary) and starts a /s run with the pointer parked
        at `pointer` (X pixels) -> (process, window, the virtual screen, the clock seconds of its
        set-up)."""
        _, virtual = wb.set_monitor_layout(layout)
        began = time.time()
        process, window = start_ready_saver(self, pointer, origin=layout[0][2:4])
        return process, window, virtual, seconds_since(began)

    def assert_covers(self, window, virtual):
        """Waits until the window lies over the whole virtual screen, topmost and shown."""
        def covering():
            info = wb.window_info(window["hwnd"])
            return info if info["rect"] == virtual else None
        info = wb.wait_until(covering, what="the window over %r" % (virtual,))
        self.assertTrue(info["topmost"])
        self.assertTrue(info["exstyle"] & WS_EX_TOPMOST)
        self.assertTrue(info["visible"])

    def assert_scenes_shown(self, layout, references):
        """Waits for a screenshot in which every monitor of `layout` shows a frame of its
        reference (a screenshot may catch the window half drawn) -> what each one found."""
        found = []

        def every_monitor_matches():
            shot = wb.screenshot()
            found[:] = [reference.find(wb.screen_part(shot, x_rect(monitor)))
                        for monitor, reference in zip(layout, references)]
            return all(found)
        wb.wait_until(every_monitor_matches, timeout=60,
                      what="every monitor showing its memory canvas frame (found %r)" % found)
        return list(found)

    def test_every_monitor_shows_its_own_scene_at_its_size(self):
        for layout in (SIDE_BY_SIDE, PRIMARY_RIGHT):
            with self.subTest(layout=layout):
                pointer = (layout[0][2] + 300, layout[0][3] + 200)
                process, window, virtual, seconds = self.start(layout, pointer)
                self.assert_covers(window, virtual)
                self.assertFalse(wb.pointer_visible())
                references = [MemoryFrames(w, h, seconds, SPEED, TREES) for w, h, _, _ in layout]
                first = self.assert_scenes_shown(layout, references)
                frames_pass()
                # Every scene goes on, a frame every tick.
                later = self.assert_scenes_shown(layout, references)
                for before, after in zip(first, later):
                    self.assertNotEqual(before, after)
                self.assertTrue(process.running())
                wb.stop_started()

    def test_input_on_the_second_monitor_ends_the_run(self):
        # The pointer starts on the second monitor, left of and above (0, 0): standing still
        # there is no movement, and any input there ends the run.
        pointer = (400, 300)
        actions = [("mousemove_relative", "1", "0"), ("click", "1"), ("key", "a")]
        for action in actions:
            with self.subTest(action=action):
                process, window, _, _ = self.start(PRIMARY_RIGHT, pointer)
                frames_pass()
                self.assertTrue(process.running())
                self.assertEqual(wb.cursor_pos(), (400 - 800, 300 - 100))
                wb.xdotool(*action)
                self.assertEqual(process.wait(20), 0)
                wb.stop_started()

    def test_each_monitor_takes_its_ground_from_its_own_part_of_the_desktop(self):
        wb.set_store(dict(TREES, Desktop=1, Bitmap=0, Wood=0, WNum=0))
        layout = PRIMARY_RIGHT
        _, virtual = wb.set_monitor_layout(layout)
        wb.set_desktop_noise(virtual[2] - virtual[0], virtual[3] - virtual[1])
        desktop = wb.screenshot()
        grounds = [wb.screen_part(desktop, x_rect(monitor)) for monitor in layout]
        process, window, _, _ = self.start(layout, (1100, 300))
        shifts = []

        def grounds_scrolled():
            shot = wb.screenshot()
            shifts[:] = [scrolled_by(ground, wb.screen_part(shot, x_rect(monitor)), monitor)
                         for ground, monitor in zip(grounds, layout)]
            return all(shifts)
        wb.wait_until(grounds_scrolled, timeout=60,
                      what="each monitor's ground scrolled down (found %r)" % shifts)
        self.assertTrue(process.running())

    def test_a_grown_monitor_takes_the_ground_it_showed_and_the_desktop_beyond(self):
        # The desktop is laid down for the grown layout, so that its new part is known.
        wb.set_store(dict(TREES, Desktop=1, Bitmap=0, Wood=0, WNum=0))
        grown = [(1024, 768, 0, 0), (1024, 768, 1024, 0)]
        wb.set_monitor_layout(grown)
        wb.set_desktop_noise(2048, 768)
        desktop = wb.screenshot()
        process, window, _, _ = self.start(SIDE_BY_SIDE, (300, 200))
        _, virtual = wb.set_monitor_layout(grown)
        self.assert_covers(window, virtual)
        # Where monitor 2 was, the ground it showed; below it, where the window lay on no
        # monitor, black; right of it, the desktop the window did not cover.
        shown = wb.screen_part(desktop, [1024, 0, 1824, 600])
        beyond = wb.screen_part(desktop, [1824, 0, 2048, 768])
        rows = [shown[y * 2400:(y + 1) * 2400] if y < 600 else bytes(2400) for y in range(768)]
        ground = b"".join(row + beyond[y * 672:(y + 1) * 672] for y, row in enumerate(rows))
        found = []

        def scrolled():
            shot = wb.screenshot()
            found[:] = [scrolled_by(ground, wb.screen_part(shot, x_rect(grown[1])), grown[1])]
            return found[0]
        wb.wait_until(scrolled, timeout=60, what="the grown monitor's ground scrolled down")
        self.assertTrue(process.running())

    def test_music_plays_once_and_a_set_up_error_is_told_once_for_every_monitor(self):
        piece = write_midi(os.path.join(wb.bench_dir(), "music-piece.mid"))
        missing = wb.windows_path(os.path.join(wb.bench_dir(), "no-such-kumo.bmp"))
        cases = [("music", dict(TREES, Music=1, LMusic=wb.windows_path(piece))),
                 ("a cloud picture that is not there", dict(TREES, Kumo=1, KNum=3, LKumo=missing))]
        for name, values in cases:
            with self.subTest(name):
                wb.set_store(values)
                wb.set_monitor_layout(SIDE_BY_SIDE)
                wb.set_cursor_pos(300, 200)
                wb.xdotool("mousemove", 300, 200)
                process = wb.start([wb.scr_path(), "/s"], env=TRACE_MCI)
                if "LKumo" in values:
                    caption, text = wb.dismiss_message_box()
                    self.assertIn("no-such-kumo.bmp", text)
                wb.find_window(exe=wb.SCR_NAME, cls="TForm1", visible=True)
                frames_pass()
                self.assertEqual(wb.message_boxes(exe=wb.SCR_NAME), [])
                wb.xdotool("click", "1")
                self.assertEqual(process.wait(20), 0)
                opened = [call for call in mci_trace(process.stderr()) if call[1] == "MCI_OPEN"]
                self.assertEqual(len(opened), 1 if "LMusic" in values else 0)
                wb.stop_started()

    def test_monitors_resized_and_removed_while_it_runs_are_followed(self):
        process, window, _, seconds = self.start(SIDE_BY_SIDE, (300, 200))
        primary = MemoryFrames(1024, 768, seconds, SPEED, TREES)
        self.assert_scenes_shown(SIDE_BY_SIDE[:1], [primary])
        # Told of a change that changed nothing, it goes on as it was.
        wb.post(window["hwnd"], WM_DISPLAYCHANGE, 24, 1024 | (768 << 16))
        frames_pass()
        self.assert_scenes_shown(SIDE_BY_SIDE,
                                 [primary, MemoryFrames(800, 600, seconds, SPEED, TREES)])

        # The second monitor grows: its scene is made anew at its new size; the primary's goes
        # on as it was, its trees those of the start, not of a set-up in a later second.
        wb.wait_until(lambda: int(time.time()) > seconds[-1], what="the next clock second")
        changed = time.time()
        grown = [(1024, 768, 0, 0), (1024, 768, 1024, 0)]
        _, virtual = wb.set_monitor_layout(grown)
        self.assert_covers(window, virtual)
        second = MemoryFrames(1024, 768, seconds_since(changed), SPEED, TREES)
        found = self.assert_scenes_shown(grown, [primary, second])
        self.assertGreater(found[1][0], found[0][0])

        # The second monitor goes: the window shrinks to the primary one, whose scene goes on.
        _, virtual = wb.set_monitor_layout(grown[:1])
        self.assert_covers(window, virtual)
        self.assert_scenes_shown(grown[:1], [primary])
        self.assertTrue(process.running())
        wb.xdotool("click", "1")
        self.assertEqual(process.wait(20), 0)


if __name__ == "__main__":
    unittest.main()
