"""What the Wine test bench and the X11 test bench share: telling CI, waiting for a condition
without fixed sleeps, and starting a private Xvfb."""

import os
import subprocess
import time


def in_ci():
    """True when running under CI (CI set to anything but empty, 0 or false)."""
    return os.environ.get("CI", "").lower() not in ("", "0", "false")


def wait_until(predicate, timeout=20, what="condition", interval=0.05):
    """Poll `predicate()` until it returns something truthy and return that; no fixed sleeps.

    Raises AssertionError("timed out after N s waiting for <what>") when the time runs out.
    """
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %s s waiting for %s" % (timeout, what))
        time.sleep(interval)


def start_xvfb(width, height, log):
    """A private Xvfb of width x height (24 bits), its display number chosen by Xvfb itself;
    output to `log` (a file or subprocess.DEVNULL) -> (Popen, ":N"), or (Popen, None) when it
    reported no display."""
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (width, height),
         "-nolisten", "tcp"], pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=log,
        stderr=log, start_new_session=True)
    os.close(write_fd)
    with os.fdopen(read_fd, "rb") as pipe:
        number = pipe.readline().strip()
    return proc, (":" + number.decode()) if number else None
