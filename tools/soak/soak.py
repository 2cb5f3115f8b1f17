#!/usr/bin/env python3
"""Long run of the full-screen saver under Wine with every object on, watching for leaks.

Makes its own Wine prefix and Xvfb (through the Wine test bench), runs the built .scr with /s
for the given time, samples the process every --interval seconds (resident memory, open
files, threads; also the prefix's wineserver, which holds the process's window and handle
tables), prints one table row per sample, ends the saver with a mouse move and reports its
exit code. Samples go to a CSV file and, with --plot, to a PNG of memory over time.

    python3 tools/soak/soak.py --minutes 60 --plot docs/soak_memory.png

Exit code 0 when the saver ran the whole time and ended with exit code 0.
"""

import argparse
import csv
import os
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "wine"))

import winebench as wb  # noqa: E402

SECTION_KEY = r"HKCU\Software\NimbraScreenSaver\VedadaZeraz"
DESKTOP_KEY = r"HKEY_USERS\.Default\Control Panel\Desktop"

# Every object at its most: planes, clouds, trees, the big plane, and the built-in tile as ground.
EVERYTHING_ON = {"Desktop": 0, "Fills": 0, "Bitmap": 1, "LBitmap": "", "Wood": 1, "WNum": 100,
                 "BSpeed": 20, "PNum": 30, "Kumo": 1, "KNum": 30, "Bigplane": 1, "Music": 0}

COLUMNS = ("seconds", "rss_kb", "handles", "windows", "open_files", "threads", "server_rss_kb")
ROW = "%8s %10s %8s %8s %10s %8s %14s"


def proc_status(pid):
    """VmRSS (kB) and Threads of /proc/PID/status, or None when the process is gone."""
    values = {}
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                name, _, rest = line.partition(":")
                if name in ("VmRSS", "Threads"):
                    values[name] = int(rest.split()[0])
    except (OSError, ValueError):
        return None
    return values


def open_files(pid):
    try:
        return len(os.listdir("/proc/%d/fd" % pid))
    except OSError:
        return None


def cmdline(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode("utf-8", "replace")
    except OSError:
        return ""


def environ_prefix(pid):
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            for item in f.read().split(b"\0"):
                if item.startswith(b"WINEPREFIX="):
                    return item[len(b"WINEPREFIX="):].decode("utf-8", "replace")
    except OSError:
        pass
    return None


def all_pids():
    return [int(name) for name in os.listdir("/proc") if name.isdigit()]


def saver_pid(scr_copy):
    """The Linux process running our copy of the .scr (its path is unique to this run)."""
    for pid in all_pids():
        if cmdline(pid).startswith(scr_copy + " "):
            return pid
    return None


def server_pid(prefix):
    """The wineserver of our prefix: named wineserver and started with our WINEPREFIX."""
    for pid in all_pids():
        line = cmdline(pid)
        if "wineserver" in line.split(" ")[0] and environ_prefix(pid) == prefix:
            return pid
    return None


def windows_handles(windows_pid):
    """Kernel handles and windows of the process, as Windows sees them (None if unknown)."""
    try:
        handles = wb.window_probe("handles", windows_pid)[0]["handles"]
        return handles, len(wb.windows(pid=windows_pid))
    except (AssertionError, IndexError, KeyError):
        return None, None


def sample(pid, windows_pid, server, began):
    status = proc_status(pid)
    if status is None:
        return None
    seconds = round(time.monotonic() - began)
    handles, windows = windows_handles(windows_pid)
    server_status = proc_status(server) if server else None
    return {"seconds": seconds, "rss_kb": status.get("VmRSS"), "handles": handles,
            "windows": windows, "open_files": open_files(pid), "threads": status.get("Threads"),
            "server_rss_kb": server_status.get("VmRSS") if server_status else None}


def print_row(row):
    print(ROW % tuple("-" if row[c] is None else row[c] for c in COLUMNS), flush=True)


def plot(rows, path, title):
    """Memory over time as a small PNG, drawn with ImageMagick."""
    width, height, left, right, top, bottom = 640, 300, 70, 20, 30, 40
    points = [(r["seconds"], r["rss_kb"]) for r in rows if r["rss_kb"] is not None]
    if len(points) < 2:
        return
    t_max = max(t for t, _ in points) or 1
    low = min(m for _, m in points)
    high = max(m for _, m in points)
    # A flat line is drawn in the middle of a band 10% either side of it.
    pad = max((high - low) * 0.1, high * 0.1, 1)
    low, high = low - pad, high + pad

    def x(t):
        return left + (width - left - right) * t / t_max

    def y(m):
        return top + (height - top - bottom) * (high - m) / (high - low)

    line = " ".join("%.1f,%.1f" % (x(t), y(m)) for t, m in points)
    draw = [
        "-stroke", "gray70", "-draw", "line %d,%d %d,%d" % (left, top, left, height - bottom),
        "-draw", "line %d,%d %d,%d" % (left, height - bottom, width - right, height - bottom),
        "-fill", "none", "-stroke", "#1f5fbf", "-strokewidth", "2", "-draw", "polyline " + line,
        "-stroke", "none", "-fill", "black", "-pointsize", "12",
        "-annotate", "+%d+%d" % (left, 18), title,
        "-annotate", "+4+%d" % (top + 4), "%d kB" % high,
        "-annotate", "+4+%d" % (height - bottom + 4), "%d kB" % low,
        "-annotate", "+%d+%d" % (left, height - 12), "0 min",
        "-annotate", "+%d+%d" % (width - right - 50, height - 12), "%g min" % round(t_max / 60, 1),
    ]
    # ImageMagick's default font is often missing; any font fontconfig knows will do.
    font = subprocess.run(["fc-match", "-f", "%{file}", "sans"], capture_output=True, text=True,
                          timeout=60).stdout.strip()
    subprocess.run(["convert", "-size", "%dx%d" % (width, height), "xc:white"]
                   + (["-font", font] if font else []) + draw + [path], check=True, timeout=120)


def read_samples(path):
    with open(path, newline="") as f:
        return [{c: (int(row[c]) if row.get(c) not in (None, "") else None) for c in COLUMNS}
                for row in csv.DictReader(f)]


def run(options):
    if options.from_csv:
        plot(read_samples(options.from_csv), options.plot, options.title)
        return 0
    work = os.path.abspath(options.dir)
    os.makedirs(work, exist_ok=True)
    os.environ["VZ_BENCH_STATE"] = os.path.join(work, "state.json")
    wb.SCREEN = options.screen
    # A copy of the program, so that a rebuild during the run changes nothing, and so that the
    # process can be told from any other saver on the machine.
    scr_copy = os.path.join(work, wb.SCR_NAME)
    shutil.copy2(options.scr or wb.scr_path(), scr_copy)
    try:
        if wb.setup() != 0:
            print("soak: the Wine bench could not be set up", file=sys.stderr)
            return 1
        wb.reg_delete(SECTION_KEY.rsplit("\\", 1)[0])
        for name, value in EVERYTHING_ON.items():
            wb.reg_add(SECTION_KEY, name, str(value))
        wb.reg_delete(DESKTOP_KEY)
        process = wb.start([scr_copy, "/s"])
        window = wb.find_window(exe=wb.SCR_NAME, cls="TForm1", visible=True, timeout=120)
        pid = wb.wait_until(lambda: saver_pid(scr_copy), timeout=60, what="the saver's process")
        server = server_pid(wb.state()["prefix"])
        print("soak: %s, %dx%d, %g min, pid %d, wineserver %s" % (
            wb.SCR_NAME, options.screen[0], options.screen[1], options.minutes, pid, server))
        if options.screenshot:
            shutil.copy2(wb.screenshot(), options.screenshot)
        print(ROW % COLUMNS, flush=True)
        # Each sample is written as it is taken, so a run cut short keeps what it measured.
        samples_file = open(options.csv or os.path.join(work, "samples.csv"), "w", newline="")
        writer = csv.DictWriter(samples_file, fieldnames=COLUMNS)
        writer.writeheader()
        began = time.monotonic()
        end = began + options.minutes * 60
        rows = []

        def record(row):
            rows.append(row)
            print_row(row)
            writer.writerow(row)
            samples_file.flush()

        next_sample = began
        while True:
            now = time.monotonic()
            if now >= next_sample:
                row = sample(pid, window["pid"], server, began)
                if row is None:
                    break
                record(row)
                next_sample += options.interval
            if now >= end or not process.running():
                break
            time.sleep(min(1.0, max(0.0, min(next_sample, end) - time.monotonic())))
        survived = process.running()
        if survived:
            row = sample(pid, window["pid"], server, began)
            if row is not None and rows and row["seconds"] != rows[-1]["seconds"]:
                record(row)
            wb.xdotool("mousemove_relative", "1", "0")
            try:
                code = process.wait(60)
            except AssertionError:
                code = None
        else:
            code = process.wait(5)
        samples_file.close()
        if rows:
            first, last = rows[0], rows[-1]
            print("soak: rss %s -> %s kB (max %s), handles %s -> %s, windows %s -> %s, "
                  "open files %s -> %s, threads %s -> %s" % (
                      first["rss_kb"], last["rss_kb"], max(r["rss_kb"] for r in rows),
                      first["handles"], last["handles"], first["windows"], last["windows"],
                      first["open_files"], last["open_files"], first["threads"], last["threads"]))
        if options.plot and rows:
            plot(rows, options.plot, options.title or "Resident memory, %dx%d, every object on, "
                 "BSpeed 20" % options.screen)
        if not survived:
            print("soak: the saver ended by itself after %s s, exit code %s"
                  % (rows[-1]["seconds"] if rows else 0, code))
            return 1
        print("soak: ended by a mouse move, exit code %s" % code)
        return 0 if code == 0 else 1
    finally:
        wb.stop_started()
        wb.cleanup()


def screen_size(text):
    width, _, height = text.partition("x")
    return int(width), int(height)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--minutes", type=float, default=60)
    parser.add_argument("--interval", type=float, default=15, help="seconds between samples")
    parser.add_argument("--screen", type=screen_size, default=(1024, 768), help="WxH")
    parser.add_argument("--dir", default=os.path.join(ROOT, "build", "soak"),
                        help="the run's prefix, display state and samples")
    parser.add_argument("--scr", help="the .scr to run (default: the win32 build's)")
    parser.add_argument("--csv", help="where the samples go (default: DIR/samples.csv)")
    parser.add_argument("--plot", help="a PNG of memory over time")
    parser.add_argument("--screenshot", help="a PNG of the screen once the saver runs")
    parser.add_argument("--title", help="the plot's title")
    parser.add_argument("--from-csv", help="only draw --plot from the samples of an earlier run")
    return run(parser.parse_args(argv))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
