#!/usr/bin/env python3
"""CPU share, CPU per frame and peak memory of the native program during a run on a private
headless sway: the program draws every object (full-scene options) over one output of
1920 x 1080 (or the size given) for 30 s (or the seconds given), then gets SIGTERM as from an
idle daemon's end. The compositor's CPU is reported beside it.
    python3 bench/wayland_run_usage.py [--scale N|auto] [--output-scale S] [--perf DIR]
                                       [program] [seconds] [WxH]
    python3 bench/wayland_run_usage.py --compare-scale [--perf DIR] [program] [seconds]
--scale is handed to the program; --output-scale is the output's scale in sway (the size is
always the output's real pixels). --compare-scale runs 3840 x 2160 at output scale 2 (the
program's scale from it, as a HiDPI user has it), 3840 x 2160 at output scale 1 with --scale 2,
and 1920 x 1080 at scale 1, and prints the ratios of the first two's CPU per frame to the last's.
--perf DIR also samples the program and sway through the steady run (perf record, into DIR) and
prints where their time went; the sampling costs a little of the figures it reports.

The CPU per frame is that of the steady run, from the program's and sway's own CPU time
(/proc/PID/task/*/schedstat, in nanoseconds) between a first reading once the program has set
up and the last before SIGTERM. Frames are counted as that wall time x 10: the program's timer
is 100 ms and sway's frame callbacks come at 60 Hz, so a frame goes out at each tick (an strace
of a run showed one commit every 100.0 ms). Each figure is also given as a ratio to the
two-frame memcpy of the output's real pixels (bench/two_frame_memcpy), measured on this machine
just before and just after the run.
"""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "wayland"))
import swaybench  # noqa: E402
from bench_common import cpu_ns, perf_summary, start_perf, stop_perf  # noqa: E402
from bench_common import two_frame_memcpy  # noqa: E402

FULL_SCENE = ["--planes", "30", "--clouds", "30", "--trees", "100", "--show-clouds",
              "--show-trees", "--big-plane", "--no-music", "--seed", "1700000000"]
# The set-up (the sprites, the first whole frame) is over by then.
SETTLE = 2.0
FRAMES_A_SECOND = 10


def ticks(pid):
    fields = swaybench.proc_stat(pid)
    return int(fields[11]) + int(fields[12])  # utime, stime


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))


def measure(baseline, seconds, width, height, output_scale=None, arguments=(), perf_dir=None):
    """One run -> (program ms, sway ms) of CPU per frame; prints the run's figures."""
    before, cache, memcpy_line, paused_before = two_frame_memcpy(baseline, width, height)
    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    hz = os.sysconf("SC_CLK_TCK")
    directory = tempfile.mkdtemp(prefix="vz-wayland-usage-")
    os.chmod(directory, 0o755)
    config = () if output_scale is None else ("output HEADLESS-1 scale %s" % output_scale,)
    sway = swaybench.Sway(directory, ((width, height),), config=config)
    run = None
    recorders = []
    label = "%dx%d%s%s" % (width, height, "-output-scale-%s" % output_scale if output_scale else "",
                           "".join("-" + word.lstrip("-") for word in arguments))
    try:
        sway_before = ticks(sway.process.pid)
        start = time.monotonic()
        run = swaybench.Program(sway, FULL_SCENE + list(arguments))
        time.sleep(SETTLE)
        first = (time.monotonic(), cpu_ns(run.pid), cpu_ns(sway.process.pid))
        if perf_dir is not None:
            recorders = [start_perf(pid, os.path.join(perf_dir, "%s-%s.data" % (name, label)))
                         for name, pid in (("program", run.pid), ("sway", sway.process.pid))]
        time.sleep(seconds - SETTLE)
        last = (time.monotonic(), cpu_ns(run.pid), cpu_ns(sway.process.pid))
        for recorder in recorders:
            stop_perf(recorder)
        if None in first + last:
            raise AssertionError("the program ended early: %s" % run.stderr())
        program_ticks = ticks(run.pid)
        peak = peak_kb(run.pid)
        run.process.send_signal(signal.SIGTERM)
        run.wait()
        wall = time.monotonic() - start
        sway_ticks = ticks(sway.process.pid) - sway_before
    finally:
        for recorder in recorders:
            stop_perf(recorder)
        if run is not None:
            run.stop()
        sway.stop()
        shutil.rmtree(directory, ignore_errors=True)
    after, _, _, paused_after = two_frame_memcpy(baseline, width, height)
    base = (before + after) / 2
    paused = (paused_before + paused_after) / 2
    steady = last[0] - first[0]
    frames = steady * FRAMES_A_SECOND
    program_ms = (last[1] - first[1]) / 1e6 / frames
    sway_ms = (last[2] - first[2]) / 1e6 / frames
    scales = (" output scale %s" % output_scale if output_scale else "") + \
        "".join(" " + a for a in arguments)
    print("run of %.1f s at %dx%d%s (load %s)" % (wall, width, height, scales, load))
    print("program CPU %.2f s = %.1f %% of one core" % (program_ticks / hz,
                                                       100 * program_ticks / hz / wall))
    print("sway CPU %.2f s = %.1f %% of one core" % (sway_ticks / hz, 100 * sway_ticks / hz / wall))
    print("program peak memory %.1f MB" % (peak / 1024))
    print(cache)
    print("two-frame memcpy %dx%d: %.3f ms before, %.3f ms after %s"
          % (width, height, before, after, memcpy_line[memcpy_line.index("(3 buffers"):]))
    print("two-frame memcpy after a 100 ms pause %dx%d: %.3f ms before, %.3f ms after"
          % (width, height, paused_before, paused_after))
    print("steady run of %.1f s from %.0f s on: %.0f frames (wall time x %d)"
          % (steady, SETTLE, frames, FRAMES_A_SECOND))
    print("program CPU per frame %.3f ms = %.2f x the two-frame memcpy (%.2f x after the pause)"
          % (program_ms, program_ms / base, program_ms / paused))
    print("sway CPU per frame %.3f ms = %.2f x the two-frame memcpy (%.2f x after the pause)"
          % (sway_ms, sway_ms / base, sway_ms / paused))
    if perf_dir is not None:
        for name in ("program", "sway"):
            path = os.path.join(perf_dir, "%s-%s.data" % (name, label))
            print("where %s's time went (share of its samples, perf report -i %s):" % (name, path))
            print("\n".join(perf_summary(path)))
    sys.stdout.flush()
    return program_ms, sway_ms


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program", nargs="?", default="build/native/x11/vedadazeraz")
    parser.add_argument("seconds", nargs="?", type=float, default=30)
    parser.add_argument("size", nargs="?", default="1920x1080")
    parser.add_argument("--scale", help="handed to the program as --scale")
    parser.add_argument("--output-scale", help="the output's scale in sway")
    parser.add_argument("--compare-scale", action="store_true")
    parser.add_argument("--perf", metavar="DIR", help="perf record the steady run into DIR")
    options = parser.parse_args()
    perf_dir = None
    if options.perf:
        perf_dir = os.path.abspath(options.perf)
        os.makedirs(perf_dir, exist_ok=True)
    if options.seconds <= SETTLE + 1:
        parser.error("a run needs more than %.0f s" % (SETTLE + 1))
    os.environ["VZ_PROGRAM"] = os.path.abspath(options.program)
    baseline = os.path.join(os.path.dirname(os.path.abspath(options.program)), "..", "bench",
                            "two_frame_memcpy")
    if not os.access(baseline, os.X_OK):
        parser.error("no baseline program at %s" % baseline)
    if options.compare_scale:
        runs = (("3840x2160 at output scale 2", (3840, 2160, 2, ())),
                ("3840x2160 at --scale 2", (3840, 2160, None, ("--scale", "2"))),
                ("1920x1080 at scale 1", (1920, 1080, None, ("--scale", "1"))))
        results = []
        for _, (width, height, output_scale, arguments) in runs:
            results.append(measure(baseline, options.seconds, width, height, output_scale,
                                   arguments, perf_dir))
            print()
        low = results[-1]
        for (name, _), (program_ms, sway_ms) in zip(runs[:-1], results[:-1]):
            print("ratio %s / %s: program %.2f, sway %.2f"
                  % (name, runs[-1][0], program_ms / low[0], sway_ms / low[1]))
        return
    width, height = (int(v) for v in options.size.split("x"))
    measure(baseline, options.seconds, width, height, options.output_scale,
            ("--scale", options.scale) if options.scale else (), perf_dir)


if __name__ == "__main__":
    main()
