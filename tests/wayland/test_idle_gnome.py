"""--idle on GNOME, where the compositor tells the idle time only on the session bus: one headless
mutter for the file, with two virtual monitors of different sizes. GNOME's idle watch says idle
once the period has passed without input, and active at the first input (mutter's remote
desktop); while the session manager (owned by the test) says an application holds the session
awake, it never says idle. The real program started as the README's autostart entry does shows
the desktop until the idle time has passed, then its scene on each monitor (screenshots through
ScreenCast), takes it away at input and shows it again at the next idle period; SIGTERM ends it
in each phase, and with neither an idle protocol nor an idle monitor it says so in one line."""

import os
import queue
import signal
import subprocess
import threading
import time
import unittest

from desktopbench import GnomeSession, Mutter
from swaybench import (Program, SEED, WaylandTestCase, as_nobody, built, frame_check, read_ppm,
                       wait_until)

PERIOD_MS = "1000"
FILL = ["Desktop=0", "Fills=1"]
KEY_A = 30  # evdev


class Bus:
    """A session bus of the test's own, with no service on it, its socket in `mutter`'s runtime
    folder, as the compositor's user."""

    def __init__(self, mutter, name="empty-bus"):
        self.process = subprocess.Popen(
            as_nobody(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                       "--address=unix:path=" + os.path.join(mutter.run_dir, name)], mutter.env),
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            self.stop()
            raise AssertionError("dbus-daemon gave no address")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(20)
        self.process.stdout.close()


class IdleCheck:
    """The GNOME idle watch in a helper of its own, driven and read line by line; it also owns
    org.gnome.SessionManager, so it is the session manager the program asks."""

    def __init__(self, mutter, inhibited=False):
        command = [built("VZ_GNOME_IDLE_CHECK", "tests", "wayland", "programs",
                         "gnome_idle_check"), PERIOD_MS] + (["--inhibited"] if inhibited else [])
        self.process = subprocess.Popen(as_nobody(command, mutter.env), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True,
                                        start_new_session=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.expect("ok", 60)
        self.started = time.monotonic()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.strip())

    def next_line(self, timeout):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return None

    def expect(self, wanted, timeout=30):
        line = self.next_line(timeout)
        if line != wanted:
            raise AssertionError("expected %r from the idle watch, got %r" % (wanted, line))

    def expect_nothing_for(self, seconds):
        line = self.next_line(seconds)
        if line is not None:
            raise AssertionError("the idle watch said %r" % line)

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        self.expect("ok")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(20)
        self.process.stdin.close()
        self.process.stdout.close()


class GnomeIdleTest(WaylandTestCase):

    @classmethod
    def setUpClass(cls):
        cls.mutter_case = WaylandTestCase()
        cls.mutter_case.setUp()
        try:
            cls.mutter = cls.mutter_case.own(Mutter(os.path.join(cls.mutter_case.directory, "m")))
        except BaseException:
            cls.mutter_case.tearDown()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.mutter_case.tearDown()

    def start_program(self, seconds, arguments=(), env=None):
        """The program as the README's autostart entry starts it: `--wayland --idle SECONDS`."""
        mutter = self.mutter if env is None else _With(self.mutter, env)
        return self.own(Program(mutter, ["--idle", str(seconds)] + list(arguments),
                                "program%d" % len(self._owned)))

    def start_scene_program(self, seconds):
        """The same, its first frame held and seeded so that each monitor's scene can be told."""
        return self.start_program(seconds, ["--seed", str(SEED), "--background", "fill",
                                            "--frames", "1"])

    def shots(self, session, what, before_each=None):
        """{connector: the PPM of what it shows}; a screenshot that cannot be taken fails the
        test, so that no failed shot passes for "no scene"."""
        found = {}
        for connector, size in sorted(self.mutter.monitors.items()):
            if before_each:
                before_each()
            path = os.path.join(self.mutter.directory,
                                "%s-%s.ppm" % (connector, what.replace(" ", "-")))
            session.send("shot", connector, size[0], size[1], path)
            found[connector] = path
        return found

    def scenes(self, session, what):
        """{connector: whether it shows its scene}: each monitor's scene seeds from the clock +
        its place among the outputs."""
        return {connector: frame_check(path, self.mutter.monitors[connector], 1, FILL,
                                       number=int(connector.rsplit("-", 1)[1])) is None
                for connector, path in self.shots(session, what).items()}

    def expect_desktop(self, session, desktop, what, before_each=None):
        for connector, path in self.shots(session, what, before_each).items():
            # Compared whole: a failed comparison would print megabytes of pixels.
            self.assertTrue(read_ppm(path) == desktop[connector],
                            "%s does not show the desktop (%s)" % (connector, what))

    def desktop(self, session):
        return {connector: read_ppm(path)
                for connector, path in self.shots(session, "desktop").items()}

    def wait_for_scenes(self, session, program, what):
        try:
            wait_until(lambda: all(self.scenes(session, what).values()), 60,
                       "the scene on every monitor (%s)" % what, interval=0.1)
        except AssertionError as e:
            raise AssertionError("%s; stderr: %s" % (e, program.stderr()))

    def expect_scenes_stay(self, session, program, seconds, what):
        """Without input the scene stays: it is neither taken for a locker's grab nor gone by
        itself, so that what ends it next is the input."""
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            shown = self.scenes(session, what)
            self.assertTrue(all(shown.values()), "%s: %s; stderr: %s"
                            % (what, shown, program.stderr()))

    def end_scene_by_input(self, session, desktop, what, event):
        def gone():
            session.send(*event)
            try:
                self.expect_desktop(session, desktop, what)
            except AssertionError:
                return False
            return True
        wait_until(gone, 30, "input to end the scene (%s)" % what, interval=0.1)

    def assert_ends_at_once(self, program):
        program.process.send_signal(signal.SIGTERM)
        began = time.monotonic()
        self.assertEqual(program.wait(), -signal.SIGTERM, program.stderr())
        self.assertLess(time.monotonic() - began, 1.0)
        self.assertEqual(program.stderr(), "")

    def waiting(self, program):
        try:
            with open("/proc/%d/wchan" % program.pid) as f:
                return f.read().strip() == "do_sys_poll"
        except OSError:
            return False

    def test_idle_after_the_period_and_active_at_the_first_input(self):
        check = self.own(IdleCheck(self.mutter))
        check.expect("idle", 30)
        self.assertGreaterEqual(time.monotonic() - check.started, 0.9)
        check.send("input")
        check.expect("active", 30)
        # Input for longer than the period keeps it active.
        used_until = time.monotonic() + 2.5
        while time.monotonic() < used_until:
            check.send("input")
            line = check.next_line(0.2)
            self.assertIsNone(line, "the idle watch said %r while the session was used" % line)
        check.expect("idle", 30)

    def test_an_application_holding_the_session_awake_keeps_it_back(self):
        check = self.own(IdleCheck(self.mutter, inhibited=True))
        check.expect_nothing_for(2.5)
        check.send("release")
        check.expect("idle", 30)

    def test_the_scene_comes_on_each_monitor_once_idle_goes_at_input_and_comes_again(self):
        session = self.own(GnomeSession(self.mutter))
        # The seat's pointer comes with its first motion.
        session.send("input")
        session.send("motion", 1, 0)
        desktop = self.desktop(session)
        program = self.start_scene_program(2)
        # Input for longer than the idle time keeps the scene away: the desktop stays.
        # Input before each screenshot: a slow one leaves no gap the idle time fits in.
        step = [1]

        def move():
            step[0] = -step[0]
            session.send("motion", step[0], 0)
        used_until = time.monotonic() + 4
        while time.monotonic() < used_until:
            self.expect_desktop(session, desktop, "while used", move)
        self.assertTrue(program.running(), program.stderr())
        self.wait_for_scenes(session, program, "first")
        self.expect_scenes_stay(session, program, 2, "first")
        self.end_scene_by_input(session, desktop, "first", ("motion", 3, 3))
        self.assertTrue(program.running(), program.stderr())
        self.wait_for_scenes(session, program, "again")
        self.end_scene_by_input(session, desktop, "again", ("key", KEY_A, "tap"))
        # SIGTERM while it waits for the next idle period.
        self.assert_ends_at_once(program)

    def test_an_inhibitor_keeps_the_scene_back_and_letting_it_go_lets_it_come(self):
        session = self.own(GnomeSession(self.mutter))
        desktop = self.desktop(session)
        manager = self.own(IdleCheck(self.mutter, inhibited=True))
        program = self.start_scene_program(1)
        held_until = time.monotonic() + 3
        while time.monotonic() < held_until:
            self.expect_desktop(session, desktop, "held")
        self.assertTrue(program.running(), program.stderr())
        manager.send("release")
        self.wait_for_scenes(session, program, "let go")
        # SIGTERM while the scene is shown.
        self.assert_ends_at_once(program)

    def test_sigterm_ends_it_while_it_waits_and_while_the_session_is_held(self):
        for held in (False, True):
            with self.subTest(held=held):
                manager = IdleCheck(self.mutter, inhibited=True) if held else None
                try:
                    # The README's own idle time, and one that passes while it is held.
                    program = self.start_program(1 if held else 300)
                    wait_until(lambda: self.waiting(program), 30, "the program waiting")
                    if held:
                        self.expect_runs_on(program, 2.5)
                    self.assert_ends_at_once(program)
                finally:
                    if manager:
                        manager.stop()

    def test_without_an_idle_protocol_or_monitor_it_says_so_in_one_line(self):
        # The compositor's Wayland side is there, but the bus holds no idle monitor.
        empty = self.own(Bus(self.mutter))
        program = self.start_program(1, env={"DBUS_SESSION_BUS_ADDRESS": empty.address})
        self.assertEqual(program.wait(), 1, program.stderr())
        said = program.stderr()
        self.assertEqual(said.count("\n"), 1, said)
        self.assertIn("org.gnome.Mutter.IdleMonitor", said)


class _With:
    """The compositor with some of its clients' environment changed."""

    def __init__(self, mutter, env):
        self.directory = mutter.directory
        self.env = dict(mutter.env, **env)


if __name__ == "__main__":
    unittest.main()
