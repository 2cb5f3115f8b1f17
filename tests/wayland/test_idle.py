"""The program as its own idle start on sway (--idle over org_kde_kwin_idle): no scene while the
seat is used, a scene of its own on each output once it is idle, gone at the first input and back
at the next idle period; the ending signals end it in every phase. And one scene per session: a
second program that would cover the outputs ends at once with 0."""

import os
import shlex
import signal
import time
import unittest

from swaybench import (Program, SEED, VirtualPointer, WaylandTestCase, frame_check, program,
                       read_ppm, wait_until)

IDLE = "2"  # seconds
FILL = ["Desktop=0", "Fills=1"]
SIZES = ((320, 240), (320, 240))


def running(name, sway):
    """Pids of the processes under `sway` (their runtime folder its own) whose program is `name`
    (a path or a command's name): other tests run the same programs as the same user."""
    found = []
    own = ("XDG_RUNTIME_DIR=" + sway.run_dir).encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                command = f.read().split(b"\0")[0].decode(errors="replace")
            if command != name and os.path.basename(command) != name:
                continue
            with open("/proc/%s/environ" % entry, "rb") as f:
                if own in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue
    return found


# The README's lines for sway's configuration, with timeouts of seconds: the saver as its own
# idle start, or from a swayidle of its own that does not wait for it; beside them the locker
# and the outputs' power under swayidle -w, which waits only for commands that return. A
# headless output keeps its power whatever it is told, so the power line also leaves a mark.
POWERED_OFF = "powered-off"
LOCKER = ("exec swayidle -w timeout 3 'swaylock -f' "
          "timeout 5 'swaymsg \"output * dpms off\" && touch \"$HOME/%s\"' "
          "resume 'swaymsg \"output * dpms on\"'" % POWERED_OFF)
SAVER = [program(), "--wayland", "--background", "fill"]
README_CONFIGS = {
    "its own idle start": ["exec " + " ".join(map(shlex.quote, SAVER + ["--idle", "1"])), LOCKER],
    "swayidle without -w": ["exec swayidle timeout 1 " + shlex.quote(" ".join(SAVER)), LOCKER],
}


class IdleTest(WaylandTestCase):

    def start_idle(self, sway, seconds=IDLE, name="program"):
        return self.own(Program(sway, ["--idle", seconds, "--seed", str(SEED), "--background",
                                       "fill", "--frames", "1"], name))

    def shows_scene(self, sway, name, number):
        shot = sway.screenshot(name, os.path.join(sway.directory, name + ".ppm"))
        return shot is not None and frame_check(shot, SIZES[0], 1, FILL, number=number) is None

    def any_scene(self, sway):
        return any(self.shows_scene(sway, name, number)
                   for number, name in enumerate(sorted(sway.outputs())))

    def every_scene(self, sway):
        return all(self.shows_scene(sway, name, number)
                   for number, name in enumerate(sorted(sway.outputs())))

    def waiting(self, program):
        try:
            with open("/proc/%d/wchan" % program.pid) as f:
                return f.read().strip() == "do_sys_poll"
        except OSError:
            return False

    def assert_ends_at_once(self, program, signum=signal.SIGTERM):
        program.process.send_signal(signum)
        began = time.monotonic()
        self.assertEqual(program.wait(), -signum, program.stderr())
        self.assertLess(time.monotonic() - began, 1.0)
        self.assertEqual(program.stderr(), "")

    def test_each_idle_period_shows_a_scene_on_every_output_until_input(self):
        sway = self.start_sway(SIZES)
        pointer = self.own(VirtualPointer(sway))
        program = self.start_idle(sway)
        # Input for longer than the idle time keeps the scene away.
        used_until = time.monotonic() + 2 * float(IDLE)
        step = 1
        while time.monotonic() < used_until:
            step = -step
            pointer.send("move %d 0" % step)
            self.assertFalse(self.any_scene(sway), "a scene while the seat is used")
        wait_until(lambda: self.every_scene(sway), 30, "a scene on every output", interval=0.2)
        # Two outputs of one size, two scenes of their own.
        shots = [read_ppm(sway.screenshot(name, os.path.join(sway.directory, name + "-2.ppm")))
                 for name in sorted(sway.outputs())]
        self.assertNotEqual(shots[0], shots[1])
        pointer.send_until("move 3 3", lambda: not self.any_scene(sway), "input to end the scene")
        self.assertTrue(program.running(), program.stderr())
        wait_until(lambda: self.every_scene(sway), 30, "the scene after the next idle period",
                   interval=0.2)
        self.assert_ends_at_once(program)

    def test_a_signal_ends_it_while_it_waits(self):
        sway = self.start_sway()
        for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=signum.name):
                program = self.start_idle(sway, "600")
                wait_until(lambda: self.waiting(program), 30, "the program waiting")
                self.assert_ends_at_once(program, signum)

    def test_a_second_program_covering_the_same_outputs_ends_at_once(self):
        sway = self.start_sway()
        first = self.start_shown(sway)
        for arguments in ([], ["--idle", IDLE]):
            with self.subTest(arguments=arguments):
                second = self.own(Program(sway, arguments, "second"))
                self.assertEqual(second.wait(), 0, second.stderr())
                self.assertEqual(second.stderr(), "")
        self.assertTrue(first.running(), first.stderr())
        self.assert_ends_at_once(first)

    def test_the_readme_lines_start_the_locker_and_power_off_in_time_with_one_saver(self):
        for what, config in README_CONFIGS.items():
            with self.subTest(what):
                sway = self.start_sway(config=config)
                # A seat with a pointer, as every real one has: a scene under the locker's grab
                # learns so from the focus it never gets.
                self.own(VirtualPointer(sway))
                seen = {}  # pid: (first, last) time seen

                def savers():
                    now = time.monotonic()
                    pids = running(program(), sway)
                    for pid in pids:
                        seen[pid] = (seen.get(pid, (now, now))[0], now)
                    return pids
                saver = wait_until(savers, 30, "the saver", interval=0.1)
                # The scene does not hold the locker back, nor the outputs' power.
                def locked():
                    savers()
                    return running("swaylock", sway)

                def powered_off():
                    savers()
                    return os.path.exists(os.path.join(sway.home, POWERED_OFF))
                wait_until(locked, 30, "the locker", interval=0.1)
                locked_at = time.monotonic()
                wait_until(powered_off, 30, "the outputs powered off", interval=0.1)
                # A key for the locker (whose input the saver never sees) and the next idle
                # period, in which swayidle may start the saver again.
                done = sway.run(["wtype", "x"])
                self.assertEqual(done.returncode, 0, done.stderr)
                watched_until = time.monotonic() + 3
                while time.monotonic() < watched_until:
                    savers()
                self.assertEqual(len(saver), 1)
                own_idle = "--idle" in config[0]
                if own_idle:
                    # The program of its own idle start waits on under the lock.
                    self.assertIn(saver[0], savers())
                # No scene stays up under the locker: a program that would show one goes within
                # about a second of the lock (or of its own start under it).
                for pid, (first, last) in seen.items():
                    if own_idle and pid == saver[0]:
                        continue
                    self.assertLess(last - max(first, locked_at), 2.5,
                                    "a saver stayed under the locker: %s" % seen)
                wait_until(lambda: savers() == (saver if own_idle else []), 10, "the copies gone")
                sway.stop()

if __name__ == "__main__":
    unittest.main()
