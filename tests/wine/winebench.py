"""The Wine test bench: runs the real programs of the Windows build under Wine on a private Xvfb
display, or on a private Xorg of several monitors.

CTest runs `winebench.py setup` once before the Wine tests (fresh WINEPREFIX, font replacements,
Managed=N, own Xvfb, persistent wineserver), `winebench.py test test_x.py` for each test file, and
`winebench.py cleanup` at the end (stops only what setup started). A test file imports this module
and uses `WineTestCase` plus the functions of the bench, all reachable from here:

- bench_wine: processes and prefix (state of the run, architecture, paths, wine env, run/start),
- bench_windows: windows and controls (window probe, message boxes, cursor, the pointer, real X
  input, preview host, the saver started ready for input, message and style numbers),
- bench_store: the registry, and the saver's settings store and password switch in it,
- bench_pictures: screenshots, pixels and the frames passing on the screen,
- bench_fixtures: the fixture DLLs standing in for the password services,
- bench_music: a MIDI file to play and Wine's trace of the MCI commands sent.

Everything a test starts is stopped in tearDown.

Environment given by CTest: VZ_BENCH_STATE (state file of the run), VZ_BENCH_ARCH (win32 or
win64), VZ_BENCH_SERVER (xvfb: one 1024 x 768 monitor; xorg: the dummy video driver, whose
monitors a test lays out with set_monitor_layout, two of them side by side at the start),
VZ_WINDOWS_DIR (that Windows build), VZ_SOURCE_DIR, VZ_RENDER_FRAMES (the native frame
renderer). Outside CI (CI unset) a machine without Wine or the X server skips the Wine tests;
in CI it fails them.

Setup leaves one hidden preview_host.exe running for the whole run (it keeps Wine's desktop
process alive); look for visible windows or use the handle a host prints rather than searching
every window of preview_host.exe.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

from bench_fixtures import *  # noqa: F401,F403 (the bench's functions, reached as wb.name)
from bench_music import *  # noqa: F401,F403
from bench_pictures import *  # noqa: F401,F403
from bench_store import *  # noqa: F401,F403
from bench_windows import *  # noqa: F401,F403
from bench_wine import *  # noqa: F401,F403
from bench_store import reg_add
from bench_common import start_xorg_dummy, xrandr_layout
from bench_windows import set_monitor_layout
from bench_wine import HERE, SCREEN, SKIP_CODE, in_ci, proc_stat, start_xvfb, state, state_path
from bench_wine import stop_started
from bench_wine import wine_command, wine_env, windows_build_dir

FONT_REPLACEMENTS = {"ＭＳ Ｐゴシック": "IPAPGothic", "MS UI Gothic": "IPAPGothic"}
FONTS_KEY = r"HKCU\Software\Wine\Fonts\Replacements"
X11_KEY = r"HKCU\Software\Wine\X11 Driver"
# The Xorg bench's monitors until a test lays them out: two of different sizes side by side.
XORG_START_LAYOUT = [(1024, 768, 0, 0), (800, 600, 1024, 0)]


# ----------------------------------------------------------------------------- test case

class WineTestCase(unittest.TestCase):
    """Base class of Wine tests: kills the processes a test started through this module."""

    def setUp(self):
        st = state()
        if not st.get("available"):
            self.fail(st.get("reason", "Wine bench unavailable"))

    def tearDown(self):
        stop_started()


# ----------------------------------------------------------------------------- setup / cleanup

def _server():
    """The X server this run gives Wine (VZ_BENCH_SERVER): "xvfb" unless CTest says "xorg"."""
    name = os.environ.get("VZ_BENCH_SERVER", "xvfb")
    if name not in ("xvfb", "xorg"):
        raise AssertionError("VZ_BENCH_SERVER=%r is neither xvfb nor xorg" % name)
    return name


def _missing_tools():
    loader = arch().loader  # a command, perhaps with a wrapper and its flags in front
    tools = ["wine", loader[0], loader[-1], "wineserver", "wineboot", "import"]
    tools += ["Xorg", "xrandr"] if _server() == "xorg" else ["Xvfb"]
    return [t for t in tools if shutil.which(t) is None]


def _write_state(st):
    os.makedirs(os.path.dirname(state_path()), exist_ok=True)
    with open(state_path(), "w", encoding="utf-8") as f:
        json.dump(st, f, indent=1)


def _start_server(directory):
    """The run's X server -> (pid, display)."""
    if _server() == "xorg":
        proc, display = start_xorg_dummy(directory)
        xrandr_layout(display, XORG_START_LAYOUT)
        return proc.pid, display
    with open(os.path.join(directory, "xvfb.log"), "w") as log:
        proc, display = start_xvfb(*SCREEN, log)
    if display is None:
        raise RuntimeError("Xvfb did not report a display (see %s)" % log.name)
    return proc.pid, display


def _locale():
    out = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower()
    return "ja_JP.UTF-8" if "ja_jp.utf8" in out or "ja_jp.utf-8" in out else "C.UTF-8"


def _prepare_prefix():
    """Registry entries every test relies on: Japanese font faces, fast unmanaged windows."""
    for face, replacement in FONT_REPLACEMENTS.items():
        reg_add(FONTS_KEY, face, replacement)
    reg_add(X11_KEY, "Managed", "N")


def _start_keeper():
    """Keep Wine's desktop process alive for the whole run: without a process on the desktop it
    quits after each test program, and starting it again costs seconds every time."""
    path = os.path.join(windows_build_dir(), "tests", "wine", "programs", "preview_host",
                        "preview_host.exe")
    if not os.path.isfile(path):
        return
    keeper = subprocess.Popen(wine_command([path, "--keeper", "--timeout", "2000000000"]),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, env=wine_env(), start_new_session=True)
    keeper.stdout.readline()
    keeper.stdout.close()


def setup():
    """Create the run's prefix and display; returns the process exit code."""
    missing = _missing_tools()
    if missing:
        reason = "Wine bench cannot run: missing %s (tools/install-deps.sh installs them)" % (
            ", ".join(missing))
        _write_state({"available": False, "reason": reason})
        print(reason, file=sys.stderr)
        return 1 if in_ci() else SKIP_CODE
    directory = os.path.dirname(state_path())
    cleanup()
    prefix = os.path.join(directory, "prefix")
    shutil.rmtree(prefix, ignore_errors=True)
    os.makedirs(prefix)
    scratch = os.path.join(directory, "scratch")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    server_pid, display = _start_server(directory)
    st = {"available": True, "prefix": prefix, "display": display, "server": _server(),
          "server_pid": server_pid, "server_started": _start_time(server_pid), "dir": scratch,
          "lang": _locale()}
    _write_state(st)
    env = wine_env()
    began = time.monotonic()
    subprocess.run(["wineboot", "-i"], env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)
    # wineboot's own server goes first, so that the one kept alive for the run is persistent.
    subprocess.run(["wineserver", "-w"], env=env, timeout=120)
    # The server outlives this script: it must not hold CTest's output pipes open.
    subprocess.run(["wineserver", "-p"], env=env, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The first call starts Wine's services; they keep the standard handles they inherit.
    subprocess.run(["wine", "reg", "query", X11_KEY], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    _prepare_prefix()
    _start_keeper()
    if _server() == "xorg":
        # The 64-bit side starts seeing one monitor, and a change from there to a monitor at
        # negative coordinates hung every Wine program; once it has seen one change it follows
        # the others.
        set_monitor_layout(XORG_START_LAYOUT[:1])
        set_monitor_layout(XORG_START_LAYOUT)
    print("bench: prefix %s, display %s (%s pid %d), lang %s, wineboot %.1f s"
          % (prefix, display, _server(), server_pid, st["lang"], time.monotonic() - began))
    return 0


def _start_time(pid):
    """The process's start time in clock ticks (identifies it even if the pid is reused)."""
    fields = proc_stat(pid)
    try:
        return int(fields[19]) if fields else None
    except (IndexError, ValueError):
        return None


def _is_our_server(pid, started):
    """Whether pid is still the X server setup started (the same program, started then)."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            program_name = os.path.basename(f.read().split(b"\0")[0])
    except OSError:
        return False
    return program_name in (b"Xvfb", b"Xorg") and _start_time(pid) == started


def cleanup():
    """Stop what setup started: the wineserver of our prefix and our X server, by pid."""
    st = state()
    if not st.get("available"):
        return 0
    env = dict(os.environ, WINEPREFIX=st["prefix"])
    if os.path.isdir(st["prefix"]):
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL, timeout=60)
    # A state file written before the bench had a choice of servers names its Xvfb so.
    pid = st.get("server_pid", st.get("xvfb_pid"))
    if pid and _is_our_server(pid, st.get("server_started", st.get("xvfb_started"))):
        os.kill(pid, signal.SIGTERM)
    st["available"] = False
    st["reason"] = "bench cleaned up"
    _write_state(st)
    return 0


def run_test_file(path):
    """Run one test file's unittest cases; skipped (77) outside CI when the bench is unavailable."""
    st = state()
    if not st.get("available"):
        print(st.get("reason"), file=sys.stderr)
        return 1 if in_ci() else SKIP_CODE
    sys.path.insert(0, HERE)
    name = os.path.splitext(os.path.basename(path))[0]
    suite = unittest.defaultTestLoader.loadTestsFromName(name)
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    return 0 if result.wasSuccessful() else 1


def main(argv):
    if len(argv) == 2 and argv[1] == "setup":
        return setup()
    if len(argv) == 2 and argv[1] == "cleanup":
        return cleanup()
    if len(argv) == 3 and argv[1] == "test":
        return run_test_file(argv[2])
    print("usage: winebench.py setup | cleanup | test FILE", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
