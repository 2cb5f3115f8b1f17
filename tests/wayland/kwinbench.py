"""KDE's compositor for the tests: kwin_wayland --virtual with outputs of one size side by side,
in a session bus of its own, run like sway as uid 65534 in a folder of its own (so the program
and every client run as in swaybench) and stopped by its process group, which it leads. kwin's
binary carries a file capability that an exec here refuses, so a plain copy of it runs.
Screenshots through org.kde.KWin.ScreenShot2 (kwin_shot.py), input through
org_kde_kwin_fake_input (programs/fake_input).

Environment as for swaybench, plus VZ_FAKE_INPUT. A machine without kwin_wayland or python3-dbus
fails these tests loudly."""

import os
import shutil
import subprocess

from desktopbench import SYSTEM_PYTHON, Headless, check_tools
from swaybench import VirtualPointer, as_nobody, built

HERE = os.path.dirname(os.path.abspath(__file__))


class Kwin(Headless):
    """kwin_wayland 5.27 virtual, `count` outputs of `size` (Virtual-0, Virtual-1, ...) at
    `scale`, without its lock screen, whose D-Bus permission checks are off for the test's
    clients."""

    def __init__(self, directory, size=(640, 480), count=2, scale=None):
        check_tools(["kwin_wayland", "dbus-run-session", "setpriv"])
        os.makedirs(directory)
        kwin = os.path.join(directory, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), kwin)
        bus_file = os.path.join(directory, "bus")
        script = ("echo \"$DBUS_SESSION_BUS_ADDRESS\" > %s; exec %s --virtual --width %d "
                  "--height %d --output-count %d --socket wayland-kwin --no-lockscreen%s"
                  % (bus_file, kwin, size[0], size[1], count,
                     "" if scale is None else " --scale %s" % scale))
        super().__init__(directory, ["dbus-run-session", "--", "sh", "-c", script],
                         {"KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1",
                          "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1"}, "wayland-kwin", "kwin")
        with open(bus_file) as f:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = f.read().strip()
        self.size = size
        # In the order kwin announces them, which is the program's order too.
        self.output_names = ["Virtual-%d" % number for number in range(count)]

    def screenshot(self, output, path):
        """A PPM of what the output shows -> path, or None when it could not be taken."""
        done = self.run([SYSTEM_PYTHON, "-B", os.path.join(HERE, "kwin_shot.py"), output, path])
        return path if done.returncode == 0 else None


class FakeInput(VirtualPointer):
    """A pointer through kwin's fake input, driven like the virtual pointer."""

    def __init__(self, kwin):  # the same lines, another program
        self.process = subprocess.Popen(
            as_nobody([built("VZ_FAKE_INPUT", "tests", "wayland", "programs", "fake_input")],
                      kwin.env),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            text=True, start_new_session=True)
        self._answer()
