"""Compositors without the layer shell, for the full-screen toplevels: a headless weston (its
desktop shell with a panel, no seat) and a headless mutter (GNOME's, two virtual monitors, its
session bus with PipeWire for screenshots and RemoteDesktop for input). Like sway they run as
uid 65534 in a folder of their own, so the program and every client run as in swaybench; each
is stopped by its process group, which it leads.

Environment as for swaybench, plus VZ_WESTON_SHOT. A machine without weston, mutter, PipeWire,
WirePlumber, GStreamer's PipeWire source or python3-dbus fails these tests loudly."""

import os
import select
import shutil
import subprocess

from swaybench import as_nobody, built, stop_group, wait_until

SYSTEM_PYTHON = "/usr/bin/python3"  # the one with dbus and gi, as the compositor's user runs it
HERE = os.path.dirname(os.path.abspath(__file__))


def check_tools(tools):
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        raise AssertionError("these tests need %s (tools/install-deps.sh installs them)"
                             % ", ".join(missing))


class Headless:
    """A compositor started as uid 65534 by `command` (with `env` added), up once its Wayland
    socket `socket` is there."""

    def __init__(self, directory, command, env, socket, what):
        self.directory = directory
        self.home = os.path.join(directory, "home")
        self.run_dir = os.path.join(directory, "run")
        os.makedirs(self.run_dir, mode=0o700)
        os.makedirs(self.home)
        for path in (directory, self.home, self.run_dir):
            os.chown(path, 65534, 65534)
        self.env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "XDG_RUNTIME_DIR": self.run_dir}
        self.log_path = os.path.join(directory, what + ".log")
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(as_nobody(command, dict(self.env, **env)),
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                            cwd=directory, start_new_session=True)
        try:
            wait_until(lambda: os.path.exists(os.path.join(self.run_dir, socket)), 30,
                       "%s's socket (log: %s)" % (what, self.log_path))
        except AssertionError:
            self.stop()
            raise AssertionError("%s did not start:\n%s" % (what, self.log()))
        self.env["WAYLAND_DISPLAY"] = socket

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()[-4000:]

    def run(self, command, **kwargs):
        # A screenshot of a software-rendered compositor on two busy cores may take a while.
        return subprocess.run(as_nobody(command, self.env), capture_output=True, timeout=180,
                              cwd=self.directory, **kwargs)

    def stop(self):
        stop_group(self.process)


class Weston(Headless):
    """weston 10 headless with its desktop shell, one output of `size`."""

    def __init__(self, directory, size=(1024, 768)):
        check_tools(["weston", "setpriv"])
        super().__init__(directory, ["weston", "--backend=headless-backend.so",
                                     "--width=%d" % size[0], "--height=%d" % size[1],
                                     "--use-pixman", "--socket=wayland-weston", "--debug"],
                         {}, "wayland-weston", "weston")
        self.size = size

    def screenshot(self, path):
        """A PPM of the output -> path, or None when it could not be taken."""
        done = self.run([built("VZ_WESTON_SHOT", "tests", "wayland", "programs", "weston_shot"),
                         path])
        return path if done.returncode == 0 else None


class Mutter(Headless):
    """mutter 43 headless in a session bus of its own, with a virtual monitor of each size
    (connectors Meta-0, Meta-1, ...), PipeWire and WirePlumber."""

    def __init__(self, directory, sizes=((1280, 720), (1024, 768))):
        check_tools(["mutter", "dbus-run-session", "pipewire", "wireplumber", "gst-launch-1.0",
                     "setpriv"])
        bus_file = os.path.join(directory, "bus")
        monitors = " ".join("--virtual-monitor %dx%d" % size for size in sizes)
        script = ("echo \"$DBUS_SESSION_BUS_ADDRESS\" > %s; pipewire & wireplumber & "
                  "exec mutter --headless --wayland --no-x11 %s --wayland-display wayland-mutter"
                  % (bus_file, monitors))
        super().__init__(directory, ["dbus-run-session", "--", "sh", "-c", script], {},
                         "wayland-mutter", "mutter")
        with open(bus_file) as f:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = f.read().strip()
        self.monitors = {"Meta-%d" % number: size for number, size in enumerate(sizes)}


class GnomeSession:
    """gnome_session.py beside a Mutter, driven line by line."""

    def __init__(self, mutter):
        self.process = subprocess.Popen(
            as_nobody([SYSTEM_PYTHON, "-B", os.path.join(HERE, "gnome_session.py")], mutter.env),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
            start_new_session=True)

    def send(self, *words):
        self.process.stdin.write(" ".join(str(word) for word in words) + "\n")
        self.process.stdin.flush()
        if not select.select([self.process.stdout], [], [], 120)[0]:
            raise AssertionError("gnome_session %s: no answer within 120 s" % words[0])
        line = self.process.stdout.readline().strip()
        if line != "ok":
            raise AssertionError("gnome_session %s: %r" % (words[0], line))

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(20)
        self.process.stdin.close()
        self.process.stdout.close()
