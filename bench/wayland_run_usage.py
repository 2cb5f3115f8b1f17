#!/usr/bin/env python3
"""CPU share and peak memory of the native program during a run on a private headless sway: the
program draws every object (full-scene options) over one output of 1920 x 1080 (or the size
given) for 30 s (or the seconds given), then gets SIGTERM as from an idle daemon's end. The
compositor's CPU is reported beside it.
    python3 bench/wayland_run_usage.py [build/native/x11/vedadazeraz] [seconds] [WxH]
"""

import os
import resource
import signal
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "wayland"))
import swaybench  # noqa: E402

FULL_SCENE = ["--planes", "30", "--clouds", "30", "--trees", "100", "--show-clouds",
              "--show-trees", "--big-plane", "--no-music", "--seed", "1700000000"]


def ticks(pid):
    fields = swaybench.proc_stat(pid)
    return int(fields[11]) + int(fields[12])  # utime, stime


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else "build/native/x11/vedadazeraz"
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 30
    width, height = (int(v) for v in (sys.argv[3] if len(sys.argv) > 3 else "1920x1080").split("x"))
    os.environ["VZ_PROGRAM"] = os.path.abspath(program)
    hz = os.sysconf("SC_CLK_TCK")
    directory = tempfile.mkdtemp(prefix="vz-wayland-usage-")
    os.chmod(directory, 0o755)
    sway = swaybench.Sway(directory, ((width, height),))
    try:
        sway_before = ticks(sway.process.pid)
        start = time.monotonic()
        run = swaybench.Program(sway, FULL_SCENE)
        time.sleep(seconds)
        program_ticks = ticks(run.pid)
        run.process.send_signal(signal.SIGTERM)
        run.wait()
        wall = time.monotonic() - start
        sway_ticks = ticks(sway.process.pid) - sway_before
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    finally:
        sway.stop()
    print("run of %.1f s at %dx%d" % (wall, width, height))
    print("program CPU %.2f s = %.1f %% of one core" % (program_ticks / hz,
                                                       100 * program_ticks / hz / wall))
    print("sway CPU %.2f s = %.1f %% of one core" % (sway_ticks / hz, 100 * sway_ticks / hz / wall))
    # The program is the largest process this script has waited for (sway is not yet).
    print("program peak memory %.1f MB" % (peak / 1024))


if __name__ == "__main__":
    main()
