"""Pictures of the bench's screen: screenshots and the pixels in them (ImageMagick)."""

import os
import subprocess
import time

from bench_wine import bench_dir, state

__all__ = ["screenshot", "pixel"]


def screenshot(path=None):
    """Capture the whole Xvfb screen to a PNG (default in the bench dir) and return its path."""
    path = path or os.path.join(bench_dir(), "screen-%d.png" % int(time.monotonic() * 1000))
    env = dict(os.environ, DISPLAY=state()["display"])
    subprocess.run(["import", "-window", "root", path], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    return path


def pixel(path, x, y):
    """(r, g, b) of one pixel of a PNG, via ImageMagick."""
    out = subprocess.run(["convert", path, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8",
                          "txt:-"], check=True, capture_output=True, text=True).stdout
    rgb = out.splitlines()[1].split("(")[1].split(")")[0].split(",")[:3]
    return tuple(int(float(c)) for c in rgb)
