"""An output of KDE's compositor as a binary PPM, through org.kde.KWin.ScreenShot2 on the session
bus: run beside the compositor as its user (with the system's python3, which has dbus), as
  kwin_shot.py OUTPUT PATH
Exit code 0 once PATH is written, else 1 with the reason on stderr."""

import os
import sys
import threading

import dbus

# QImage formats kwin writes, all 32-bit little-endian words: B, G, R and an ignored byte.
FORMATS = {4: "RGB32", 5: "ARGB32", 6: "ARGB32_Premultiplied"}


def capture(output):
    """(width, height, stride, rows) of what the output shows."""
    shots = dbus.Interface(dbus.SessionBus().get_object("org.kde.KWin",
                                                        "/org/kde/KWin/ScreenShot2"),
                           "org.kde.KWin.ScreenShot2")
    read_end, write_end = os.pipe()
    rows = []
    # kwin writes the rows after its answer, more than a pipe holds: they are read meanwhile.
    reader = threading.Thread(target=lambda: rows.append(os.fdopen(read_end, "rb").read()))
    reader.start()
    try:
        answer = shots.CaptureScreen(output, {"native-resolution": True},
                                     dbus.types.UnixFd(write_end), timeout=30)
    finally:
        os.close(write_end)
        reader.join(60)
    if reader.is_alive() or not rows:
        raise RuntimeError("kwin wrote no rows within 60 s")
    if int(answer.get("format", 0)) not in FORMATS:
        raise RuntimeError("an image of QImage format %s" % answer.get("format"))
    return int(answer["width"]), int(answer["height"]), int(answer["stride"]), rows[0]


def main():
    output, path = sys.argv[1:3]
    try:
        width, height, stride, rows = capture(output)
        if width <= 0 or height <= 0 or stride < width * 4 or len(rows) < stride * height:
            raise RuntimeError("%d bytes for %dx%d, stride %d" % (len(rows), width, height, stride))
    except (dbus.DBusException, RuntimeError) as e:
        print("kwin_shot %s: %s" % (output, e), file=sys.stderr)
        return 1
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        for y in range(height):
            row = rows[y * stride:y * stride + width * 4]
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
            f.write(rgb)
    return 0


if __name__ == "__main__":
    sys.exit(main())
