"""What the Wine test bench and the X11 test bench share: telling CI, waiting for a condition
without fixed sleeps, starting a private Xvfb, and a private Xorg of several monitors; and what
the benchmark scripts measure a run with: a process's CPU time, the two-frame memcpy baseline,
and perf."""

import os
import select
import signal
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


def start_xvfb(width, height, log, extra=()):
    """A private Xvfb of width x height (24 bits), its display number chosen by Xvfb itself,
    with the `extra` arguments after the usual ones; output to `log` (a file or
    subprocess.DEVNULL) -> (Popen, ":N"), or (Popen, None) when it reported no display."""
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (width, height),
         "-nolisten", "tcp"] + list(extra), pass_fds=(write_fd,), stdin=subprocess.DEVNULL,
        stdout=log, stderr=log, start_new_session=True)
    os.close(write_fd)
    with os.fdopen(read_fd, "rb") as pipe:
        number = pipe.readline().strip()
    return proc, (":" + number.decode()) if number else None


# One screen on the dummy video driver, which needs no GPU: its outputs DUMMY0, DUMMY1, ... are
# switched on, sized and placed with xrandr (xrandr_layout). Wide sync ranges let every mode of
# the driver's list through, and a 3840 x 2160 mode at 30 Hz is added within the driver's
# 300 MHz clock; the video memory holds a screen of up to 7680 x 2160, two such monitors.
XORG_DUMMY_CONFIG = """\
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
EndSection
Section "Monitor"
  Identifier "Monitor0"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-1000.0
  Modeline "3840x2160" 297.00 3840 4016 4104 4400 2160 2168 2178 2250 +hsync +vsync
EndSection
Section "Device"
  Identifier "Card0"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Screen"
  Identifier "Screen0"
  Device "Card0"
  Monitor "Monitor0"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1024x768"
    Virtual 7680 2160
  EndSubSection
EndSection
"""


def start_xorg_dummy(directory, timeout=60):
    """A private Xorg on the dummy video driver (root only), its config, log and an empty
    config folder in `directory`, its display number chosen by Xorg itself and reported once it
    accepts connections -> (Popen, ":N"). Raises RuntimeError when it reports none within
    `timeout` seconds; the server is stopped first."""
    config = os.path.join(directory, "xorg.conf")
    config_dir = os.path.join(directory, "xorg.conf.d")
    os.makedirs(config_dir, exist_ok=True)
    with open(config, "w") as f:
        f.write(XORG_DUMMY_CONFIG)
    log = os.path.join(directory, "xorg.log")
    read_fd, write_fd = os.pipe()
    with open(os.path.join(directory, "xorg.out"), "w") as out:
        proc = subprocess.Popen(
            ["Xorg", "-displayfd", str(write_fd), "-config", config, "-configdir", config_dir,
             "-logfile", log, "-noreset", "-nolisten", "tcp", "-novtswitch", "-sharevts"],
            pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=out, stderr=out,
            start_new_session=True)
    os.close(write_fd)
    with os.fdopen(read_fd, "rb", buffering=0) as pipe:
        number = b""
        deadline = time.monotonic() + timeout
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([pipe], [], [], max(0.0, deadline - time.monotonic()))
            chunk = pipe.read(16) if ready else b""
            if ready and not chunk:
                break  # the server went without a word
            number += chunk
    if not number.strip():
        proc.kill()
        proc.wait()
        raise RuntimeError("Xorg reported no display within %s s (see %s)" % (timeout, log))
    return proc, ":" + number.strip().decode()


def xrandr_layout(display, monitors, primary=0):
    """Switch the dummy outputs to `monitors`, a list of (width, height, x, y) in X pixels, the
    one at index `primary` primary; every other output goes off. Modes come from the driver's
    own list (1024x768, 800x600, ...)."""
    env = dict(os.environ, DISPLAY=display)
    query = subprocess.run(["xrandr"], env=env, capture_output=True, text=True, check=True,
                           timeout=30).stdout
    outputs = [line.split()[0] for line in query.splitlines() if line.startswith("DUMMY")]
    command = ["xrandr"]
    for index, output in enumerate(outputs):
        if index >= len(monitors):
            command += ["--output", output, "--off"]
            continue
        width, height, x, y = monitors[index]
        mode = "%dx%d" % (width, height)
        # An output that was never on knows no mode yet; adding one it knows fails harmlessly.
        subprocess.run(["xrandr", "--addmode", output, mode], env=env, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        command += ["--output", output, "--mode", mode, "--pos", "%dx%d" % (x, y)]
        if index == primary:
            command.append("--primary")
    subprocess.run(command, env=env, check=True, timeout=30, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


def proc_stat(pid):
    """The fields of /proc/PID/stat after the command's name (state first, so field 3 of the
    manual page is [0]), or None when the process is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None


def cpu_ns(pid):
    """Nanoseconds on a CPU of every thread the process has now (its schedstat), or None when
    it is gone."""
    total = 0
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None
    return total


def two_frame_memcpy(baseline, width, height):
    """Runs bench/two_frame_memcpy (the path `baseline`) at width x height -> (milliseconds,
    its line of the machine's caches, its line of the baseline, milliseconds after the timer's
    pause); raises AssertionError when it reports no time."""
    done = subprocess.run([baseline, "%dx%d" % (width, height)], capture_output=True,
                          text=True, timeout=300)
    lines = done.stdout.splitlines()
    cache = next((line for line in lines if line.startswith("cache:")), None)
    memcpy = next((line for line in lines if line.startswith("two-frame memcpy ") and
                   line.split()[2][0].isdigit()), None)
    paused = next((line for line in lines if line.startswith("two-frame memcpy after")), None)
    if done.returncode != 0 or cache is None or memcpy is None or paused is None:
        raise AssertionError("%s said: %s%s" % (baseline, done.stdout, done.stderr))
    return float(memcpy.split()[3]), cache, memcpy, float(paused.split()[8])


def start_perf(pid, path):
    """perf record of the process's CPU time (10 kHz, with call chains) into `path` until
    stop_perf -> Popen."""
    return subprocess.Popen(["perf", "record", "-q", "-e", "cpu-clock", "-F", "10000", "-g",
                             "-p", str(pid), "-o", path], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop_perf(recorder):
    """Ends a start_perf recording, which writes its file on SIGINT."""
    if recorder.poll() is None:
        recorder.send_signal(signal.SIGINT)
        try:
            recorder.wait(60)
        except subprocess.TimeoutExpired:
            recorder.kill()
            recorder.wait(20)


def perf_summary(path, top=12):
    """Where a start_perf recording's time went: one line of each library's share, then the
    `top` functions with the most samples -> lines of text."""
    def report(sort):
        done = subprocess.run(["perf", "report", "-i", path, "--no-children", "--sort", sort,
                               "--stdio", "-g", "none"], capture_output=True, text=True,
                              timeout=300)
        return [line.split() for line in done.stdout.splitlines()
                if line.strip() and line.split()[0].endswith("%")]
    libraries = ", ".join("%s %s" % (row[0], row[1]) for row in report("dso"))
    lines = ["  " + libraries]
    for row in report("dso,symbol")[:top]:
        symbol = " ".join(row[3:]).rstrip(" -")
        lines.append("  %7s %s %s" % (row[0], row[1], symbol))
    return lines
