"""Pictures of the bench's screen: screenshots and the pixels in them (ImageMagick), and the
scene's frames on memory canvases to hold them against (the native frame renderer)."""

import hashlib
import os
import shutil
import subprocess
import tempfile
import time

from bench_wine import bench_dir, state

__all__ = ["screenshot", "pixel", "screen_part", "memory_frames"]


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


def screen_part(path, rect):
    """The pixels of rectangle [left, top, right, bottom] of a PNG as raw RGB bytes, row by row."""
    left, top, right, bottom = rect
    return subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (right - left, bottom - top,
                                                                       left, top),
                           "+repage", "-depth", "8", "rgb:-"],
                          check=True, capture_output=True, timeout=60).stdout


def memory_frames(width, height, clock, count, values):
    """Frames 1..count of the scene on memory canvases at width x height, set up with the clock
    at `clock` (whole seconds) and the settings `values` ({name: value}) over the defaults ->
    list of the frames' SHA-1 digests of their raw RGB bytes (as screen_part gives them), frame 1
    first. The renderer is the native build's (VZ_RENDER_FRAMES, which CTest gives)."""
    renderer = os.environ.get("VZ_RENDER_FRAMES", "")
    if not os.path.isfile(renderer):
        raise AssertionError("the native frame renderer is not built: %r (build the native "
                             "preset)" % renderer)
    out = tempfile.mkdtemp(dir=bench_dir())
    try:
        command = [renderer, "--size", "%dx%d" % (width, height), "--clock", str(clock),
                   "--frames", str(count), "--format", "rgb", "--out", out]
        for name, value in values.items():
            command += ["--set", "%s=%s" % (name, value)]
        subprocess.run(command, check=True, capture_output=True, timeout=120)
        digests = []
        for name in sorted(os.listdir(out)):
            with open(os.path.join(out, name), "rb") as f:
                digests.append(hashlib.sha1(f.read()).digest())
    finally:
        shutil.rmtree(out, ignore_errors=True)
    return digests
