"""--idle on GNOME, where the compositor tells the idle time only on the session bus: a headless
mutter of the test's own on a bus of its own. GNOME's idle watch says idle once the period has
passed without input, and active at the first input (mutter's remote desktop); while the
session manager (owned by the test) says an application holds the session awake, it never says
idle. The program waits there, a signal ends it at once, and with neither an idle protocol nor
an idle monitor it says so in one line."""

import os
import queue
import shutil
import signal
import subprocess
import threading
import time
import unittest

from swaybench import WaylandTestCase, built, program, wait_until

PERIOD_MS = "1000"


class Bus:
    """A session bus of the test's own, its socket in `run_dir`."""

    def __init__(self, run_dir, name="bus"):
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1",
             "--address=unix:path=" + os.path.join(run_dir, name)],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            self.stop()
            raise AssertionError("dbus-daemon gave no address")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(20)


class Mutter:
    """A headless mutter with one virtual monitor, on the bus given."""

    def __init__(self, directory, env):
        self.display = "vz-mutter-%d" % os.getpid()
        self.env = dict(env, WAYLAND_DISPLAY=self.display)
        self.log_path = os.path.join(directory, "mutter.log")
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                ["mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor", "640x480",
                 "--wayland-display", self.display], env=env, stdin=subprocess.DEVNULL,
                stdout=log, stderr=log, start_new_session=True)
        wait_until(lambda: os.path.exists(os.path.join(env["XDG_RUNTIME_DIR"], self.display)),
                   30, "mutter's socket")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(20)


class IdleCheck:
    """The GNOME idle watch in a helper of its own, driven and read line by line."""

    def __init__(self, env, inhibited=False):
        command = [built("VZ_GNOME_IDLE_CHECK", "tests", "wayland", "programs",
                         "gnome_idle_check"), PERIOD_MS] + (["--inhibited"] if inhibited else [])
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.PIPE,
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


class GnomeIdleTest(WaylandTestCase):

    def setUp(self):
        super().setUp()
        missing = [t for t in ("mutter", "dbus-daemon") if shutil.which(t) is None]
        if missing:
            self.fail("missing %s (tools/install-deps.sh installs them)" % ", ".join(missing))
        self.run_dir = os.path.join(self.directory, "run")
        os.mkdir(self.run_dir, 0o700)
        self.bus = self.own(Bus(self.run_dir))
        self.env = {"PATH": "/usr/bin:/bin", "HOME": self.directory,
                    "XDG_RUNTIME_DIR": self.run_dir,
                    "DBUS_SESSION_BUS_ADDRESS": self.bus.address}
        self.mutter = self.own(Mutter(self.directory, self.env))

    def start_program(self, env):
        err = os.path.join(self.directory, "program.stderr")
        with open(err, "wb") as f:
            process = self.own(Launched(subprocess.Popen(
                [program(), "--wayland", "--idle", "1"], env=env, stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=f, start_new_session=True), err))
        return process

    def test_idle_after_the_period_and_active_at_the_first_input(self):
        check = self.own(IdleCheck(self.env))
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
        check = self.own(IdleCheck(self.env, inhibited=True))
        check.expect_nothing_for(2.5)
        check.send("release")
        check.expect("idle", 30)

    def test_the_program_waits_while_the_session_is_held_and_a_signal_ends_it(self):
        self.own(IdleCheck(self.env, inhibited=True))
        launched = self.start_program(self.mutter.env)
        try:
            wait_until(lambda: launched.process.poll() is not None, 2.5, "the program to end")
            self.fail("the program ended (%s): %s" % (launched.process.returncode,
                                                      launched.stderr()))
        except AssertionError as e:
            if "timed out" not in str(e):
                raise
        launched.process.send_signal(signal.SIGTERM)
        began = time.monotonic()
        self.assertEqual(launched.process.wait(30), -signal.SIGTERM, launched.stderr())
        self.assertLess(time.monotonic() - began, 1.0)
        self.assertEqual(launched.stderr(), "")

    def test_without_an_idle_protocol_or_monitor_it_says_so_in_one_line(self):
        # The compositor's Wayland side is there, but the bus holds no idle monitor.
        empty = self.own(Bus(self.run_dir, "empty-bus"))
        launched = self.start_program(dict(self.mutter.env,
                                           DBUS_SESSION_BUS_ADDRESS=empty.address))
        self.assertEqual(launched.process.wait(30), 1)
        said = launched.stderr()
        self.assertEqual(said.count("\n"), 1, said)
        self.assertIn("org.gnome.Mutter.IdleMonitor", said)


class Launched:
    """The program, started by the test, killed by pid if still running."""

    def __init__(self, process, stderr_path):
        self.process = process
        self.stderr_path = stderr_path

    def stderr(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(20)


if __name__ == "__main__":
    unittest.main()
