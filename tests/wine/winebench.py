"""The Wine test bench: runs the real 32-bit programs under Wine on a private Xvfb display.

CTest runs `winebench.py setup` once before the Wine tests (fresh WINEPREFIX, font replacements,
Managed=N, own Xvfb, persistent wineserver), `winebench.py test test_x.py` for each test file, and
`winebench.py cleanup` at the end (stops only what setup started). A test file imports this module
and uses `WineTestCase` plus the functions below; everything it starts is stopped in tearDown.

Environment given by CTest: VZ_BENCH_STATE (state file of the run), VZ_WIN32_DIR (the win32 build),
VZ_SOURCE_DIR. Outside CI (CI unset) a machine without Wine or Xvfb skips the Wine tests; in CI it
fails them.

Window handles are plain ints (as Windows prints them in decimal). Process ids from the window probe
are Windows process ids, not Unix ones. Setup leaves one hidden preview_host.exe running for the
whole run (it keeps Wine's desktop process alive); look for visible windows or use the handle a
host prints rather than searching every window of preview_host.exe.
"""

import json
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SKIP_CODE = 77
EXIT_REFUSED = 255  # what the shell sees of exit code -1

HERE = os.path.dirname(os.path.abspath(__file__))
SCR_NAME = "vedadazeraz.scr"
FONT_REPLACEMENTS = {"ＭＳ Ｐゴシック": "IPAPGothic", "MS UI Gothic": "IPAPGothic"}
FONTS_KEY = r"HKCU\Software\Wine\Fonts\Replacements"
X11_KEY = r"HKCU\Software\Wine\X11 Driver"
SCREEN = (1024, 768)


# ----------------------------------------------------------------------------- paths and state

def in_ci():
    """True when running under CI (CI set to anything but empty, 0 or false)."""
    return os.environ.get("CI", "").lower() not in ("", "0", "false")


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


def win32_dir():
    """The win32 build directory holding the .scr and the helper programs."""
    return os.environ.get("VZ_WIN32_DIR", os.path.join(source_dir(), "build", "win32"))


def source_dir():
    """The repository's root."""
    return os.environ.get("VZ_SOURCE_DIR", os.path.dirname(os.path.dirname(HERE)))


def _existing(path, what):
    if not os.path.isfile(path):
        raise AssertionError("%s not built: %s (build the win32 preset)" % (what, path))
    return path


def scr_path():
    """Unix path of the built vedadazeraz.scr; fails the test when it is not built."""
    return _existing(os.path.join(win32_dir(), "app", SCR_NAME), "the screen saver")


def program(name, file_name=None):
    """Unix path of a helper built from tests/wine/programs/<name>/ (default file <name>.exe)."""
    path = os.path.join(win32_dir(), "tests", "wine", "programs", name, file_name or name + ".exe")
    return _existing(path, "helper program " + name)


def windows_path(unix_path):
    """The Wine (Z:) path of a Unix path."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def system32():
    """Unix path of the prefix's system directory (C:\\windows\\system32)."""
    return os.path.join(state()["prefix"], "drive_c", "windows", "system32")


def wine_env(extra=None):
    """Environment for a wine call of this run: prefix, display, no debug output, Japanese locale.

    VZ_FIXTURE_DIR tells the fixture DLLs where to read answers and write their records.
    """
    st = state()
    env = dict(os.environ)
    env.update({
        "WINEPREFIX": st["prefix"],
        # The 32-bit program's prefix stays 32-bit even where wine64 is installed too.
        "WINEARCH": "win32",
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


def _command(args):
    args = [str(a) for a in args]
    return ["wine"] + args


def run(args, timeout=30, env=None):
    """Run a Windows program under Wine and wait: `run([scr_path(), "/x"])` -> Result.

    args[0] is a Unix or Windows path of the program. Raises AssertionError when it has not ended
    within `timeout` seconds (the process is killed first).
    """
    # Output goes to files, not pipes: a Wine service that the call happens to start inherits
    # them and would hold a pipe open long after the program ended.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(_command(args), stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                env=wine_env(env), start_new_session=True)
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
        self._proc = subprocess.Popen(_command(args), stdin=subprocess.PIPE,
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
            pass  # kill() closed the stream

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
        for stream in (self._proc.stdin, self._proc.stdout, self._proc.stderr):
            try:
                stream.close()
            except OSError:
                pass


_started = []


def start(args, env=None):
    """Start a Windows program under Wine without waiting -> Process. WineTestCase kills it."""
    return Process(args, env)


def stop_started():
    """Kill every process started through this module that still runs (tearDown calls it)."""
    while _started:
        _started.pop().kill()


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


# ----------------------------------------------------------------------------- registry

def reg_add(key, name=None, value="", kind="REG_SZ"):
    """Set a value with `wine reg add` (name None: the key's default value; value None: only
    create the key). kind: REG_SZ, REG_DWORD (value int or text), REG_EXPAND_SZ, REG_BINARY
    (value hex text), REG_MULTI_SZ."""
    args = ["reg", "add", key, "/f"]
    if value is not None:
        args += (["/v", name] if name is not None else ["/ve"]) + ["/t", kind, "/d", str(value)]
    res = run(args)
    if res.code != 0:
        raise AssertionError("reg add %s %s failed: %r" % (key, name, res))


def reg_query(key, name=None):
    """Read a value with `wine reg query` -> (kind, data text) or None when the key or the value is
    missing. name None: the key's default value. Data as reg prints it (REG_DWORD as 0x..)."""
    args = ["reg", "query", key] + (["/v", name] if name is not None else ["/ve"])
    res = run(args)
    if res.code != 0:
        return None
    for line in res.raw.decode(ansi_codec(), "replace").splitlines():
        match = re.match(r"^    (.*?)    (REG_[A-Z_]+)(?:    (.*))?$", line.rstrip("\r"))
        if match:
            label, kind, data = match.group(1), match.group(2), match.group(3) or ""
            if (name is None and label == "(Default)") or (
                    name is not None and label.lower() == name.lower()):
                return kind, data
    return None


def reg_key_exists(key):
    """True when `wine reg query key` finds the key."""
    return run(["reg", "query", key]).code == 0


def reg_delete(key, name=None):
    """Delete a value (or, with name None, the whole key); a missing key or value is no error."""
    args = ["reg", "delete", key, "/f"] + (["/v", name] if name is not None else [])
    run(args)


# ----------------------------------------------------------------------------- window_probe

def window_probe(*args, timeout=30):
    """Run the window probe with `args` and return its stdout lines parsed as JSON objects."""
    res = run([program("window_probe")] + list(args), timeout=timeout)
    if res.code != 0:
        raise AssertionError("window_probe %s failed: %r" % (args, res))
    return [json.loads(line) for line in res.stdout.splitlines() if line.strip()]


def windows(exe=None, pid=None, cls=None, caption=None, visible=None):
    """Windows (top-level and child, at any depth) matching every given criterion -> list of dicts
    {hwnd, pid, tid, exe, class, caption, parent, owner, visible}. exe: the process's file name
    (case-insensitive, e.g. "vedadazeraz.scr"); pid: Windows process id; cls, caption: exact."""
    args = ["list"]
    for flag, value in (("--exe", exe), ("--pid", pid), ("--class", cls), ("--caption", caption)):
        if value is not None:
            args += [flag, str(value)]
    found = window_probe(*args)
    if visible is not None:
        found = [w for w in found if w["visible"] == visible]
    return found


def find_window(timeout=20, **criteria):
    """Wait until a window matching windows(**criteria) exists; return the first as a dict."""
    return wait_until(lambda: (windows(**criteria) or [None])[0], timeout=timeout,
                      what="a window %r" % criteria)


def window_info(hwnd):
    """Everything about one window -> dict: hwnd, pid, tid, exe, class, caption, style, exstyle,
    owner, parent (0 for top-level), rect [l, t, r, b] (screen), client [w, h], visible, enabled,
    topmost, children: list of {hwnd, id, class, text, style, exstyle, rect (relative to the
    parent's client area), visible, enabled, and check (buttons), pos/min/max (scroll bars)}.
    Raises AssertionError when hwnd names no window."""
    return window_probe("info", str(hwnd))[0]


def children(hwnd):
    """The direct child windows of hwnd with their states (see window_info)."""
    return window_info(hwnd)["children"]


def is_window(hwnd):
    """True when hwnd names an existing window."""
    return window_probe("exists", str(hwnd))[0]["exists"]


def press(hwnd):
    """Press a button by posting BM_CLICK (a sent one would block on a modal loop)."""
    window_probe("click", str(hwnd))


def press_button(parent, text):
    """Press the child button of `parent` whose text is `text` (exact, '&' included)."""
    for child in children(parent):
        if child["text"] == text:
            press(child["hwnd"])
            return child
    raise AssertionError("no button %r in window %s" % (text, parent))


def post(hwnd, message, wparam=0, lparam=0):
    """PostMessageW(hwnd, message, wparam, lparam)."""
    window_probe("post", str(hwnd), str(message), str(wparam), str(lparam))


def post_thread(tid, message, wparam=0, lparam=0):
    """PostThreadMessageW(tid, message, wparam, lparam): straight into the thread's queue."""
    window_probe("post-thread", str(tid), str(message), str(wparam), str(lparam))


def message_boxes(exe=None, pid=None):
    """Visible message boxes (#32770) of a process -> list of {hwnd, caption, text, icon,
    buttons: [{hwnd, id, text}]}; icon is "error", "warning", "information", "question",
    "other" or "none" (read off the screen)."""
    args = ["boxes"] + (["--exe", exe] if exe else []) + (["--pid", str(pid)] if pid else [])
    return window_probe(*args)


def wait_message_box(exe=SCR_NAME, pid=None, timeout=20):
    """Wait for a message box of the process -> {hwnd, caption, text, icon, buttons}."""
    return wait_until(lambda: (message_boxes(exe, pid) or [None])[0], timeout=timeout,
                      what="a message box of %s" % (pid or exe))


def dismiss_message_box(exe=SCR_NAME, pid=None, button=None, timeout=20):
    """Wait for a message box of the process, press `button` (its text; default: the first
    button) and return (caption, text). Texts are read with the W functions (Japanese intact)."""
    box = wait_message_box(exe, pid, timeout)
    buttons = box["buttons"]
    chosen = next((b for b in buttons if button is None or b["text"] == button), None)
    if chosen is None:
        raise AssertionError("message box %r has no button %r" % (box, button))
    press(chosen["hwnd"])
    return box["caption"], box["text"]


def file_resources(path):
    """What a program file carries, read without running it -> {string1 (string id 1), icons
    (number of icon groups), version ("1.3.0.0", empty when it has none)}. path: Unix path."""
    return window_probe("resources", windows_path(path))[0]


def foreground_window():
    """The foreground window's handle (0 when there is none)."""
    return window_probe("foreground")[0]["hwnd"]


def cursor_pos():
    """The mouse cursor's screen position (x, y)."""
    pos = window_probe("cursor")[0]
    return pos["x"], pos["y"]


def set_cursor_pos(x, y):
    """Move the mouse cursor (SetCursorPos; Wine warps the X pointer)."""
    window_probe("set-cursor", str(x), str(y))


# ----------------------------------------------------------------------------- preview host

class PreviewHost:
    """A top-level window of another process for the preview mode: start_preview_host() makes it.

    hwnd and pid (Windows) of the host window; destroy() destroys the window and lets the host
    exit; exit_without_destroy() ends the host process without destroying it first; stop() kills.
    """

    def __init__(self, width, height, border, env):
        args = [program("preview_host"), "--width", width, "--height", height]
        self.process = start(args + (["--border"] if border else []), env=env)
        info = json.loads(self.process.read_line(timeout=30))
        self.hwnd, self.pid = info["hwnd"], info["pid"]

    def destroy(self, timeout=20):
        """Destroy the host window (DestroyWindow) and wait for the host to exit."""
        self.process.write_line("destroy")
        self.process.wait(timeout)

    def exit_without_destroy(self, timeout=20):
        """End the host process without destroying its window first."""
        self.process.write_line("exit")
        self.process.wait(timeout)

    def stop(self):
        """Kill the host if it still runs."""
        self.process.kill()


def start_preview_host(width=152, height=112, border=False, env=None):
    """Start the preview host with a visible window of that outer size -> PreviewHost."""
    return PreviewHost(width, height, border, env)


# ----------------------------------------------------------------------------- fixture DLLs

MPR_KEY = r"HKCU\Software\Wine\DllOverrides"


def _fixture_file(name):
    return os.path.join(bench_dir(), name)


def _remove(path):
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


def install_fake_mpr():
    """Put the fake MPR.DLL in place: copied into system32 (the original kept aside) and made
    native-first for mpr (DllOverrides mpr=native,builtin). Clears earlier records."""
    target = os.path.join(system32(), "mpr.dll")
    backup = _fixture_file("mpr.dll.original")
    if not os.path.exists(backup) and os.path.exists(target):
        shutil.copy2(target, backup)
    shutil.copy2(program("fake_mpr", "mpr.dll"), target)
    reg_add(MPR_KEY, "mpr", "native,builtin")
    _remove(_fixture_file("mpr_calls.txt"))


def remove_fake_mpr():
    """Undo install_fake_mpr(): Wine's own mpr again."""
    reg_delete(MPR_KEY, "mpr")
    backup = _fixture_file("mpr.dll.original")
    if os.path.exists(backup):
        shutil.copy2(backup, os.path.join(system32(), "mpr.dll"))


def mpr_calls():
    """Calls recorded by the fake PwdChangePasswordA -> list of {provider, owner, value1, value2}."""
    return _records("mpr_calls.txt")


def install_fake_password_cpl(answer=1):
    """Copy the fake PASSWORD.CPL into system32; VerifyScreenSavePwd will answer `answer`."""
    shutil.copy2(program("fake_password_cpl", "password.cpl"),
                 os.path.join(system32(), "password.cpl"))
    set_password_answer(answer)
    _remove(_fixture_file("password_calls.txt"))


def set_password_answer(answer, delay_ms=0):
    """What the fake VerifyScreenSavePwd returns from now on (read at each call), after pumping
    messages for delay_ms (as a real password dialog's loop would)."""
    with open(_fixture_file("password_answer.txt"), "w") as f:
        f.write("%d %d\n" % (answer, delay_ms))


def remove_fake_password_cpl():
    """Remove the fake PASSWORD.CPL from system32 (Wine has none of its own)."""
    _remove(os.path.join(system32(), "password.cpl"))


def password_calls():
    """Calls recorded by the fake VerifyScreenSavePwd -> list of {hwnd, answer}."""
    return _records("password_calls.txt")


def _records(name):
    """Lines 'key=value key=value' of a record file -> list of dicts (ints where numeric)."""
    try:
        with open(_fixture_file(name), encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return []
    records = []
    for line in lines:
        fields = dict(item.split("=", 1) for item in line.split())
        records.append({k: int(v) if v.lstrip("-").isdigit() else v for k, v in fields.items()})
    return records


# ----------------------------------------------------------------------------- screen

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

def _missing_tools():
    tools = ["wine", "wineserver", "wineboot", "Xvfb", "import"]
    return [t for t in tools if shutil.which(t) is None]


def _write_state(st):
    os.makedirs(os.path.dirname(state_path()), exist_ok=True)
    with open(state_path(), "w", encoding="utf-8") as f:
        json.dump(st, f, indent=1)


def _start_xvfb(log):
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % SCREEN,
         "-nolisten", "tcp"], pass_fds=(write_fd,), stdin=subprocess.DEVNULL,
        stdout=log, stderr=log, start_new_session=True)
    os.close(write_fd)
    number = b""
    with os.fdopen(read_fd, "rb") as pipe:
        number = pipe.readline().strip()
    if not number:
        raise RuntimeError("Xvfb did not report a display (see %s)" % log.name)
    return proc.pid, ":" + number.decode()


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
    path = os.path.join(win32_dir(), "tests", "wine", "programs", "preview_host",
                        "preview_host.exe")
    if not os.path.isfile(path):
        return
    keeper = subprocess.Popen(_command([path, "--keeper", "--timeout", "2000000000"]),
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
    with open(os.path.join(directory, "xvfb.log"), "w") as log:
        xvfb_pid, display = _start_xvfb(log)
    st = {"available": True, "prefix": prefix, "display": display, "xvfb_pid": xvfb_pid,
          "xvfb_started": _start_time(xvfb_pid), "dir": scratch, "lang": _locale()}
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
    print("bench: prefix %s, display %s (Xvfb pid %d), lang %s, wineboot %.1f s"
          % (prefix, display, xvfb_pid, st["lang"], time.monotonic() - began))
    return 0


def _start_time(pid):
    """The process's start time in clock ticks (identifies it even if the pid is reused)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return int(f.read().rsplit(")", 1)[1].split()[19])
    except (OSError, IndexError, ValueError):
        return None


def _is_our_xvfb(pid, started):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            is_xvfb = b"Xvfb" in f.read()
    except OSError:
        return False
    return is_xvfb and _start_time(pid) == started


def cleanup():
    """Stop what setup started: the wineserver of our prefix and our Xvfb, by pid."""
    st = state()
    if not st.get("available"):
        return 0
    env = dict(os.environ, WINEPREFIX=st["prefix"])
    if os.path.isdir(st["prefix"]):
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL, timeout=60)
    pid = st.get("xvfb_pid")
    if pid and _is_our_xvfb(pid, st.get("xvfb_started")):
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
