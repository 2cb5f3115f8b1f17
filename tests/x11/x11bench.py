"""The X11 test bench: the real native program on a private Xvfb, alone or run by XScreenSaver.

Every test file under tests/x11 is a unittest module that CTest runs on its own. A test case makes
what it needs (an Xvfb display, a temporary home, the XScreenSaver daemon) through this module and
stops exactly that in tearDown, by process id. Nothing is shared between test files, so they may
run side by side.

Environment given by CTest: VZ_X11_PROGRAM (the built program), VZ_SOURCE_DIR. Outside CI (CI
unset) a machine without Xvfb or XScreenSaver skips these tests; in CI it fails them.
"""

import ctypes
import ctypes.util
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

SKIP_CODE = 77
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "support"))
from bench_common import in_ci, start_xvfb, wait_until  # noqa: E402,F401

NOBODY = 65534  # the daemon will not run display programs as root
TOOLS = ["Xvfb", "xscreensaver", "xscreensaver-command", "setpriv", "unshare", "ipcs", "import",
         "convert", "compare", "cpack", "dpkg-deb"]


def program():
    path = os.environ.get("VZ_X11_PROGRAM",
                          os.path.join(source_dir(), "build", "native", "x11", "vedadazeraz"))
    if not os.path.isfile(path):
        raise AssertionError("the native program is not built: %s" % path)
    return path


def source_dir():
    return os.environ.get("VZ_SOURCE_DIR", os.path.dirname(os.path.dirname(HERE)))


def one_note_midi():
    """A standard MIDI file of one piano note, half a second long."""
    track = bytes([0, 0xC0, 0, 0, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0, 0xFF, 0x2F, 0])
    return (b"MThd" + (6).to_bytes(4, "big") + (0).to_bytes(2, "big") + (1).to_bytes(2, "big") +
            (96).to_bytes(2, "big") + b"MTrk" + len(track).to_bytes(4, "big") + track)


# ----------------------------------------------------------------------------- processes

def alive(pid):
    """True while the process exists and is not a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def parent(pid):
    """The parent's pid of a running process."""
    with open("/proc/%d/stat" % pid) as f:
        return int(f.read().rsplit(")", 1)[1].split()[1])


def shm_segments(cpid):
    """Shared-memory segments created by process cpid (ipcs -m -p: shmid owner cpid lpid)."""
    out = subprocess.run(["ipcs", "-m", "-p"], capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 4 and fields[0].isdigit() and fields[2] == str(cpid):
            found.append(int(fields[0]))
    return found


class Process:
    """A started program: its output collected in files, stopped by pid if still running."""

    def __init__(self, args, env, directory, name="program"):
        self.out_path = os.path.join(directory, name + ".out")
        self.err_path = os.path.join(directory, name + ".err")
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen(args, env=env, cwd=directory, stdin=subprocess.DEVNULL,
                                         stdout=out, stderr=err, start_new_session=True)
        self.pid = self.proc.pid

    def wait(self, timeout=30):
        return self.proc.wait(timeout=timeout)

    def stderr(self):
        with open(self.err_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=30)


# ----------------------------------------------------------------------------- display

class Xvfb:
    """A private X server; the display number is chosen by Xvfb itself."""

    def __init__(self, width=1024, height=768, directory=None):
        self.width, self.height = width, height
        log = open(os.path.join(directory, "xvfb.log"), "wb") if directory else subprocess.DEVNULL
        self.proc, self.display = start_xvfb(width, height, log)
        if log is not subprocess.DEVNULL:
            log.close()
        if self.display is None:
            self.stop()
            raise AssertionError("Xvfb did not report a display")

    def env(self, extra=None):
        env = dict(os.environ, DISPLAY=self.display)
        env.update(extra or {})
        return env

    def screenshot(self, path, window="root"):
        subprocess.run(["import", "-window", window, path], env=self.env(), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        return path

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=30)


class TestWindow:
    """A plain window of the test's own on a display, made and destroyed through Xlib; its
    background a pixel value (0xRRGGBB on the 24-bit displays of these tests)."""

    _xlib = None

    def __init__(self, display, width, height, x=0, y=0, background=0):
        if TestWindow._xlib is None:
            xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
            xlib.XOpenDisplay.restype = ctypes.c_void_p
            xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
            xlib.XDefaultRootWindow.restype = ctypes.c_ulong
            xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
            xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [
                ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
            for name in ("XMapWindow", "XDestroyWindow"):
                getattr(xlib, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
            for name in ("XSync",):
                getattr(xlib, name).argtypes = [ctypes.c_void_p, ctypes.c_int]
            xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
            TestWindow._xlib = xlib
        self._x = TestWindow._xlib
        self._display = self._x.XOpenDisplay(display.encode())
        if not self._display:
            raise AssertionError("cannot open display %s" % display)
        self.id = self._x.XCreateSimpleWindow(self._display, self._x.XDefaultRootWindow(
            self._display), x, y, width, height, 0, 0, background)
        self._x.XMapWindow(self._display, self.id)
        self._x.XSync(self._display, 0)

    def destroy(self):
        if self.id:
            self._x.XDestroyWindow(self._display, self.id)
            self._x.XSync(self._display, 0)
            self.id = 0

    def stop(self):
        if self._display:
            self.destroy()
            self._x.XCloseDisplay(self._display)
            self._display = None


def colour_histogram(path):
    """{(r, g, b): count} of a picture, via ImageMagick's histogram."""
    out = subprocess.run(["convert", path, "-depth", "8", "-format", "%c", "histogram:info:-"],
                         capture_output=True, text=True, check=True).stdout
    counts = {}
    for line in out.splitlines():
        m = re.match(r"\s*(\d+):\s*\(\s*([\d.]+),\s*([\d.]+),\s*([\d.]+)", line)
        if m:
            counts[tuple(int(float(v)) for v in m.groups()[1:])] = int(m.group(1))
    return counts


def same_pictures(a, b):
    """True when two pictures have exactly the same pixels."""
    result = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True,
                            text=True)
    return result.stderr.strip() == "0"


# ----------------------------------------------------------------------------- the daemon

PR_SET_CHILD_SUBREAPER = 36


def _become_subreaper():
    """Orphans below this process come to it instead of to init. The daemon's helper that runs
    the program exits right after it signals it; the program, or what is left of it, then
    comes here, where its exit code can be read without anything between it and the daemon."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def _make_reachable(directory):
    """Let the daemon's uid enter the scratch folder (search permission only); every folder
    above it must already let it through."""
    os.chmod(directory, 0o711)
    path = os.path.dirname(os.path.abspath(directory))
    while path != "/":
        if not os.stat(path).st_mode & 0o001:
            raise AssertionError("uid %d cannot enter %s: set TMPDIR to a folder it can reach"
                                 % (NOBODY, path))
        path = os.path.dirname(path)


def _reap_orphans():
    """Reap the daemon's processes that ended after coming to this process (uid 65534's)."""
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if fields[0] == "Z" and int(fields[1]) == os.getpid() and \
                    os.stat("/proc/%s" % entry).st_uid == NOBODY:
                os.waitpid(int(entry), os.WNOHANG)
        except (OSError, ValueError, IndexError):
            continue


class Daemon:
    """XScreenSaver 6 as uid 65534 in a temporary home, running one program at once without
    fading or locking, on the given Xvfb."""

    def __init__(self, xvfb, arguments, directory, settings=None):
        self.xvfb = xvfb
        self.home = os.path.join(directory, "home")
        os.makedirs(self.home)
        # The build tree may not be readable by that uid: the program runs from the home.
        self.program = os.path.join(self.home, "vedadazeraz")
        shutil.copy(program(), self.program)
        with open(os.path.join(self.home, ".xscreensaver"), "w") as f:
            f.write("mode: one\nselected: 0\nlock: False\nfade: False\nunfade: False\n"
                    "splash: False\ntimeout: 0:30:00\ncycle: 0:30:00\n"
                    "programs: \\\n  \"Vedadazeraz\" %s %s \\n\\\n"
                    % (self.program, " ".join(arguments)))
        if settings is not None:
            os.makedirs(os.path.join(self.home, ".config", "vedadazeraz"))
            with open(os.path.join(self.home, ".config", "vedadazeraz", "settings.ini"),
                      "w") as f:
                f.write(settings)
        for root, dirs, files in os.walk(self.home):
            for name in dirs + files + [""]:
                os.chown(os.path.join(root, name), NOBODY, NOBODY)
        os.chmod(self.program, 0o755)
        self._pid = None
        self._exit = None
        _become_subreaper()
        _make_reachable(directory)
        # Now and then a fresh daemon on a loaded machine never answers (seen about once in 200
        # starts, its log ending at "running in process"): that one is stopped and another
        # started, once. What the tests check begins only after an answer.
        for name in ("daemon", "daemon-again"):
            self.proc = Process(self._as_nobody(["xscreensaver", "--no-splash", "--verbose"]),
                                self._env(), directory, name)
            try:
                wait_until(lambda: self.command("-time", check=False).returncode == 0, 30,
                           "the XScreenSaver daemon to answer")
                break
            except AssertionError as error:
                failure = "%s; its log:\n%s" % (error, self.log()[-3000:])
                self.stop()
        else:
            raise AssertionError(failure)

    def _env(self):
        return {"HOME": self.home, "DISPLAY": self.xvfb.display, "PATH": "/usr/bin:/bin",
                "LANG": "C.UTF-8"}

    def _as_nobody(self, args):
        return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
                "env", "-i"] + ["%s=%s" % kv for kv in self._env().items()] + args

    def command(self, *args, check=True):
        return subprocess.run(self._as_nobody(["xscreensaver-command"] + list(args)),
                              capture_output=True, text=True, check=check, timeout=60)

    def program_pid(self):
        """The pid of the running program, found by its file (a copy of this daemon's own)."""
        if self._pid is None:
            for entry in os.listdir("/proc"):
                try:
                    if entry.isdigit() and os.readlink("/proc/%s/exe" % entry) == self.program:
                        self._pid = int(entry)
                except OSError:
                    continue
        return self._pid

    def program_exit(self):
        """The program's exit code once it has ended and come to this process; else None."""
        if self._exit is None and self._pid is not None:
            try:
                pid, status = os.waitpid(self._pid, os.WNOHANG)
            except ChildProcessError:
                return None  # still the daemon's
            if pid == self._pid:
                self._exit = os.waitstatus_to_exitcode(status)
        return self._exit

    def program_stderr(self):
        """What the program said: the daemon hands it its own stderr."""
        return "".join(line for line in self.log().splitlines(keepends=True)
                       if line.startswith("vedadazeraz:"))

    def log(self):
        return self.proc.stderr()

    def stop(self):
        # Ended as its own signal handling likes, it takes its helper process with it.
        if self.proc.proc.poll() is None:
            self.proc.proc.terminate()
            try:
                self.proc.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        self.proc.stop()
        if self._pid is not None and alive(self._pid):
            os.kill(self._pid, signal.SIGKILL)
        if self._pid is not None:
            try:
                wait_until(lambda: self.program_exit() is not None, 30, "the program's end")
            except AssertionError:
                pass  # still the daemon helper's child: it goes with it
        _reap_orphans()


# ----------------------------------------------------------------------------- test case

class X11TestCase(unittest.TestCase):
    """Base class: a scratch folder per test; what a test starts it hands to self.own()."""

    def setUp(self):
        missing = [t for t in TOOLS if shutil.which(t) is None]
        if missing:
            self.fail("missing %s (tools/install-deps.sh installs them)" % ", ".join(missing))
        self.directory = tempfile.mkdtemp(prefix="vz-x11-")
        self._owned = []

    def own(self, thing):
        self._owned.append(thing)
        return thing

    def tearDown(self):
        for thing in reversed(self._owned):
            thing.stop()
        shutil.rmtree(self.directory, ignore_errors=True)


def main():
    """Run the calling test module; 77 (skipped) outside CI when the tools are missing."""
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing and not in_ci():
        print("skipped: missing %s" % ", ".join(missing), file=sys.stderr)
        return SKIP_CODE
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules["__main__"])
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    return 0 if result.wasSuccessful() else 1
