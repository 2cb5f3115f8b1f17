"""Processes and prefix: where this run keeps its prefix and display, which build it runs, the
environment of a wine call, and running programs under Wine.

The architecture of the run (VZ_BENCH_ARCH, "win32" unless CTest says otherwise) is read in
arch() alone; the prefix's WINEARCH, the default Windows build folder, the system directory the
fixture DLLs go to and the mingw tools all follow from it.
"""

import collections
import json
import os
import queue
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "support"))
from bench_common import in_ci, proc_stat, start_xvfb, wait_until  # noqa: E402,F401

__all__ = [
    "SKIP_CODE", "EXIT_REFUSED", "HERE", "SCR_NAME", "SCREEN",
    "in_ci", "arch", "state_path", "state", "bench_dir", "windows_build_dir", "source_dir",
    "scr_path", "program", "windows_path", "system_dir", "mingw_tool", "wine_env",
    "clean_stderr", "Result", "ansi_codec", "wine_command", "run", "Process", "start",
    "stop_started", "wait_until",
]

SKIP_CODE = 77
EXIT_REFUSED = 255  # what the shell sees of exit code -1

SCR_NAME = "vedadazeraz.scr"
SCREEN = (1024, 768)


# ----------------------------------------------------------------------------- architecture

Arch = collections.namedtuple("Arch", "name wine_arch prefix_bits program_bits mingw loader")

# The prefix is made with the programs' own width: a 32-bit build gets a 32-bit prefix even
# where wine64 is installed too. Debian's `wine` hands a 64-bit program to a detached process of
# its own, whose exit code and pid are not the program's; the 64-bit loader runs it in place.
# That loader comes without a preloader to keep its fixed addresses free, so now and then a
# randomised address space took them and the program ended at once with 1 ("failed to map the
# shared user data"); it runs with address randomisation off.
ARCHES = {
    "win32": Arch("win32", wine_arch="win32", prefix_bits=32, program_bits=32,
                  mingw="i686-w64-mingw32", loader=("wine",)),
    "win64": Arch("win64", wine_arch="win64", prefix_bits=64, program_bits=64,
                  mingw="x86_64-w64-mingw32",
                  loader=("setarch", "x86_64", "-R", "/usr/lib/wine/wine64")),
}


def arch():
    """The architecture this run tests (VZ_BENCH_ARCH, default win32) -> Arch."""
    name = os.environ.get("VZ_BENCH_ARCH", "win32")
    if name not in ARCHES:
        raise AssertionError("VZ_BENCH_ARCH=%r is none of %s" % (name, ", ".join(ARCHES)))
    return ARCHES[name]


# ----------------------------------------------------------------------------- paths and state

def state_path():
    """Path of this run's state file (JSON written by setup)."""
    return os.environ.get("VZ_BENCH_STATE", os.path.join(HERE, ".bench-state.json"))


def state():
    """The fixture's state: dict with prefix, display, xvfb_pid, dir, available, reason."""
    try:
        with open(state_path(), encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        return {"available": False, "reason": "bench setup has not run (no %s)" % state_path()}


def bench_dir():
    """Directory of this run's scratch files (fixture records, screenshots); Unix path."""
    return state()["dir"]


def windows_build_dir():
    """The Windows build directory holding the .scr and the helper programs (VZ_WINDOWS_DIR,
    default build/<arch> of the source tree)."""
    return (os.environ.get("VZ_WINDOWS_DIR")
            or os.path.join(source_dir(), "build", arch().name))


def source_dir():
    """The repository's root."""
    return os.environ.get("VZ_SOURCE_DIR", os.path.dirname(os.path.dirname(HERE)))


def _existing(path, what):
    if not os.path.isfile(path):
        raise AssertionError("%s not built: %s (build the %s preset)" % (what, path, arch().name))
    return path


def scr_path():
    """Unix path of the built vedadazeraz.scr; fails the test when it is not built."""
    return _existing(os.path.join(windows_build_dir(), "app", SCR_NAME), "the screen saver")


def program(name, file_name=None):
    """Unix path of a helper built from tests/wine/programs/<name>/ (default file <name>.exe)."""
    path = os.path.join(windows_build_dir(), "tests", "wine", "programs", name,
                        file_name or name + ".exe")
    return _existing(path, "helper program " + name)


def windows_path(unix_path):
    """The Wine (Z:) path of a Unix path."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def system_dir():
    """Unix path of the prefix's system directory for the programs under test: system32, except
    for 32-bit programs in a 64-bit prefix, which Windows sends to syswow64."""
    a = arch()
    name = "syswow64" if a.prefix_bits == 64 and a.program_bits == 32 else "system32"
    return os.path.join(state()["prefix"], "drive_c", "windows", name)


def mingw_tool(tool):
    """The cross tool for this run's programs, e.g. mingw_tool("objdump")."""
    return "%s-%s" % (arch().mingw, tool)


def wine_env(extra=None):
    """Environment for a wine call of this run: prefix, display, no debug output, Japanese locale.

    VZ_FIXTURE_DIR tells the fixture DLLs where to read answers and write their records.
    """
    st = state()
    env = dict(os.environ)
    env.update({
        "WINEPREFIX": st["prefix"],
        "WINEARCH": arch().wine_arch,
        "DISPLAY": st["display"],
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
        "LANG": st.get("lang", "C.UTF-8"),
        "LC_ALL": st.get("lang", "C.UTF-8"),
        "VZ_FIXTURE_DIR": windows_path(st["dir"]),
    })
    env.update(extra or {})
    return env


# ----------------------------------------------------------------------------- processes

def clean_stderr(text):
    """stderr without the sound library's noise (lines of ALSA/libasound), which means nothing."""
    keep = [line for line in text.splitlines()
            if "ALSA" not in line and "alsa" not in line and "libasound" not in line]
    return "\n".join(keep)


class Result:
    """Outcome of run(): code (0..255 as the shell sees it; -1 shows as 255), stdout (decoded as
    UTF-8), raw (stdout bytes, e.g. for ANSI-code-page text: raw.decode(ansi_codec())), stderr."""

    def __init__(self, code, raw, stderr):
        self.code, self.raw = code, raw
        self.stdout = raw.decode("utf-8", "replace")
        self.stderr = clean_stderr(stderr)

    def __repr__(self):
        return "Result(code=%r, stdout=%r, stderr=%r)" % (self.code, self.stdout, self.stderr)


def ansi_codec():
    """Python codec of the Windows ANSI code page of this run (932 under the Japanese locale),
    in which Wine's console programs such as reg print."""
    return "cp932" if state().get("lang", "").startswith("ja_JP") else "cp1252"


def wine_command(args):
    """The command line that runs `args` (a Windows program and its arguments) under Wine."""
    return list(arch().loader) + [str(a) for a in args]


def run(args, timeout=30, env=None):
    """Run a Windows program under Wine and wait: `run([scr_path(), "/x"])` -> Result.

    args[0] is a Unix or Windows path of the program. Raises AssertionError when it has not ended
    within `timeout` seconds (the process is killed first).
    """
    # Output goes to files, not pipes: a Wine service that the call happens to start inherits
    # them and would hold a pipe open long after the program ended.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(wine_command(args), stdin=subprocess.DEVNULL, stdout=out,
                                stderr=err, env=wine_env(env), start_new_session=True)
        try:
            code = proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            _kill_group(proc)
            proc.wait()
            raise AssertionError("%s did not end within %s s" % (args, timeout))
        out.seek(0)
        err.seek(0)
        return Result(code & 0xFF, out.read(), err.read().decode("utf-8", "replace"))


def _kill_group(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


class Process:
    """A program started with start(): its own process only (a new session of its own).

    lines(): stdout lines read so far; read_line(timeout) waits for the next one; write_line(s)
    writes to its stdin; wait(timeout) -> exit code (255 for -1) or raises; kill() stops it;
    running() tells whether it still runs.
    """

    def __init__(self, args, env=None):
        self.args = [str(a) for a in args]
        self._proc = subprocess.Popen(wine_command(args), stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      env=wine_env(env), start_new_session=True)
        self._lines = queue.Queue()
        self._seen = []
        self._err = []
        threading.Thread(target=self._pump, args=(self._proc.stdout, self._lines), daemon=True).start()
        threading.Thread(target=self._pump_err, daemon=True).start()
        _started.append(self)

    @staticmethod
    def _pump(stream, sink):
        try:
            for raw in iter(stream.readline, b""):
                sink.put(raw.decode("utf-8", "replace").rstrip("\r\n"))
        except (OSError, ValueError):
            pass  # the stream went away with the process

    def _pump_err(self):
        try:
            for raw in iter(self._proc.stderr.readline, b""):
                self._err.append(raw.decode("utf-8", "replace"))
        except (OSError, ValueError):
            pass

    def read_line(self, timeout=30):
        """Next stdout line; raises AssertionError when none comes within `timeout` seconds."""
        try:
            line = self._lines.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("%s printed no line within %s s" % (self.args, timeout))
        self._seen.append(line)
        return line

    def lines(self):
        """All stdout lines so far (those already read with read_line included)."""
        while True:
            try:
                self._seen.append(self._lines.get_nowait())
            except queue.Empty:
                return list(self._seen)

    def stderr(self):
        """stderr so far, without libasound noise."""
        return clean_stderr("".join(self._err))

    def write_line(self, text):
        """Write one line to the program's stdin."""
        self._proc.stdin.write((text + "\n").encode())
        self._proc.stdin.flush()

    def running(self):
        """True while the process has not ended."""
        return self._proc.poll() is None

    def wait(self, timeout=30):
        """Wait for the end; returns the exit code as the shell sees it (-1 -> 255)."""
        try:
            return self._proc.wait(timeout=timeout) & 0xFF
        except subprocess.TimeoutExpired:
            raise AssertionError("%s did not end within %s s" % (self.args, timeout))

    def kill(self):
        """Stop the process (and only its own process group) if it still runs."""
        if self.running():
            _kill_group(self._proc)
            self._proc.wait(timeout=30)
        try:
            self._proc.stdin.close()
        except OSError:
            pass
        # The output pipes stay with the threads reading them: a Wine process the program
        # started (a conhost) may hold them open, and closing a stream a thread is reading
        # waits for that read for ever. The threads end when the pipes close.


_started = []


def start(args, env=None):
    """Start a Windows program under Wine without waiting -> Process. WineTestCase kills it."""
    return Process(args, env)


def stop_started():
    """Kill every process started through this module that still runs (tearDown calls it)."""
    while _started:
        _started.pop().kill()


