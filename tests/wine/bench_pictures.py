"""Pictures of the bench's screen: screenshots and the pixels in them (ImageMagick), and the
scene's frames on memory canvases to hold them against (the native frame renderer)."""

import hashlib
import math
import os
import shutil
import subprocess
import tempfile
import time

from bench_wine import SCREEN, bench_dir, state, wait_until

__all__ = ["screenshot", "pixel", "screen_part", "memory_frames", "screen_rows", "row_profile",
           "downward_shift", "bgr_to_rgb", "frames_pass"]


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


class MemoryFrames:
    """Every frame of a scene (its stored values) on memory canvases at one size, for each clock
    second its set-up may have read (rendered when first asked for)."""

    def __init__(self, width, height, seconds, speed, values):
        self.size, self.seconds, self.values = (width, height), list(seconds), values
        self.digests = {}
        self.period = height // math.gcd(speed, height)

    def find(self, pixels):
        """(second, frame number modulo the period) of the frame equal to `pixels`, or None."""
        digest = hashlib.sha1(pixels).digest()
        for second in self.seconds:
            if second not in self.digests:
                self.digests[second] = memory_frames(*self.size, second, self.period, self.values)
            if digest in self.digests[second]:
                return second, self.digests[second].index(digest) + 1
        return None


def screen_rows(path):
    """The screenshot as rows of (r, g, b) tuples."""
    width, height = SCREEN
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                         capture_output=True, timeout=60).stdout
    stride = width * 3
    return [[tuple(raw[y * stride + x * 3:y * stride + x * 3 + 3]) for x in range(width)]
            for y in range(height)]


def row_profile(rows, colour):
    """For each row, how many of its pixels are not `colour` (r, g, b)."""
    return [sum(1 for p in row if p != colour) for row in rows]


def downward_shift(before, after):
    """The cyclic shift s (0..H-1) that best maps the row profile `before` onto `after`, i.e.
    after[(y + s) % H] == before[y]: how far the ground moved down."""
    height = len(before)
    costs = [(sum(abs(after[(y + s) % height] - before[y]) for y in range(height)), s)
             for s in range(height)]
    return min(costs)[1]


def bgr_to_rgb(colour):
    return colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF


def frames_pass(count=2):
    """Waits until the screen has changed `count` times (frames being presented): the posted
    messages queued before have been handled, since timer ticks come only on an empty queue."""
    last = screenshot()
    for _ in range(count):
        def changed():
            nonlocal last
            shot = screenshot()
            report = subprocess.run(["compare", "-metric", "AE", last, shot, "null:"],
                                    capture_output=True, text=True, timeout=60).stderr
            last = shot
            return float(report.split()[0]) > 0
        wait_until(changed, what="a new frame on the screen")
