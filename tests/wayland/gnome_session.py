"""What a test asks of a headless mutter over its session bus, run beside the compositor as its
user (with the system's python3, which has dbus and gi). One command a line on stdin, each
answered "ok" or "error ..." on stdout:
  input                     a RemoteDesktop session starts: the seat gets a keyboard and a pointer
  key CODE down|up|tap      an evdev key code pressed, released, or both
  motion DX DY              a relative pointer motion
  shot CONNECTOR W H PATH   that monitor's picture (ScreenCast, PipeWire), W x H, as a binary PPM
The RemoteDesktop session lives as long as this program."""

import subprocess
import sys
import tempfile

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
BUS = dbus.SessionBus()
MUTTER = "org.gnome.Mutter"
SHOT_TRIES = 8
SHOT_SECONDS = 10  # for one frame of a stream; the first comes within a second here


def interface(path, name):
    return dbus.Interface(BUS.get_object(MUTTER + "." + name.split(".")[0], path),
                          MUTTER + "." + name)


class Session:
    def __init__(self):
        self.remote = None

    def input(self):
        desktop = interface("/org/gnome/Mutter/RemoteDesktop", "RemoteDesktop")
        self.remote = dbus.Interface(BUS.get_object(MUTTER + ".RemoteDesktop",
                                                    desktop.CreateSession()),
                                     MUTTER + ".RemoteDesktop.Session")
        self.remote.Start()

    def key(self, code, how):
        for pressed in {"down": (True,), "up": (False,), "tap": (True, False)}[how]:
            self.remote.NotifyKeyboardKeycode(dbus.UInt32(int(code)), pressed)

    def motion(self, dx, dy):
        self.remote.NotifyPointerMotionRelative(float(dx), float(dy))

    def shot(self, connector, width, height, path):
        width, height = int(width), int(height)
        stride = (width * 3 + 3) & ~3
        # mutter records a monitor that does not change only as its stream starts: on a busy
        # machine that one frame has been seen lost, and none follows. A new stream records it
        # again.
        for _ in range(SHOT_TRIES):
            data = self.cast(connector)
            if data is not None:
                break
        else:
            raise RuntimeError("no frame of %s in %d tries" % (connector, SHOT_TRIES))
        # One frame of raw rows, each padded to 4 bytes.
        if len(data) < stride * height:
            raise RuntimeError("a picture of %d bytes for %dx%d" % (len(data), width, height))
        last = data[len(data) - stride * height:]
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (width, height))
            for y in range(height):
                f.write(last[y * stride:y * stride + width * 3])

    def cast(self, connector):
        """One frame of the monitor as raw RGB, or None when none came in time."""
        cast = interface("/org/gnome/Mutter/ScreenCast", "ScreenCast")
        session_path = cast.CreateSession(dbus.Dictionary({}, signature="sv"))
        session = dbus.Interface(BUS.get_object(MUTTER + ".ScreenCast", session_path),
                                 MUTTER + ".ScreenCast.Session")
        stream_path = session.RecordMonitor(connector, dbus.Dictionary({}, signature="sv"))
        found = {}
        loop = GLib.MainLoop()

        def added(node):
            found["node"] = int(node)
            loop.quit()
        receiver = BUS.add_signal_receiver(added, "PipeWireStreamAdded",
                                           MUTTER + ".ScreenCast.Stream", path=stream_path)
        timer = GLib.timeout_add_seconds(20, loop.quit)
        session.Start()
        loop.run()
        GLib.source_remove(timer)
        receiver.remove()
        try:
            if "node" not in found:
                raise RuntimeError("no PipeWire stream for " + connector)
            with tempfile.NamedTemporaryFile(suffix=".rgb") as raw:
                try:
                    subprocess.run(["gst-launch-1.0", "-q", "pipewiresrc",
                                    "path=%d" % found["node"], "num-buffers=1", "!",
                                    "videoconvert", "!", "video/x-raw,format=RGB", "!",
                                    "filesink", "location=" + raw.name],
                                   check=True, timeout=SHOT_SECONDS, capture_output=True)
                except subprocess.TimeoutExpired:
                    return None
                return raw.read()
        finally:
            session.Stop()


def main():
    session = Session()
    for line in sys.stdin:
        words = line.split()
        try:
            getattr(session, words[0])(*words[1:])
            print("ok", flush=True)
        except Exception as e:  # noqa: BLE001 - every failure is the test's to report
            print("error %s" % str(e).replace("\n", " "), flush=True)


if __name__ == "__main__":
    main()
