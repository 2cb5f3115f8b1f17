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
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

SKIP_CODE = 77
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "support"))
from bench_common import in_ci, proc_stat, start_xvfb, wait_until  # noqa: E402,F401

NOBODY = 65534  # the daemon will not run display programs as root
TOOLS = ["Xvfb", "xrandr", "xscreensaver", "xscreensaver-command", "setpriv", "unshare", "ipcs", "import",
         "convert", "compare", "cpack", "dpkg-deb", "twm", "xdotool", "xwininfo"]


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
    fields = proc_stat(pid)
    return fields is not None and fields[0] != "Z"


def parent(pid):
    """The parent's pid of a running process."""
    return int(proc_stat(pid)[1])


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


def waiting_on_a_pipe(pid):
    """True while a thread of the process waits for the other end of a named pipe."""
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/wchan" % (pid, task)) as f:
                if f.read().strip() == "wait_for_partner":
                    return True
    except OSError:
        pass
    return False


class MuteServer:
    """A server that takes every connection and never says a word: a Unix socket (a path, or an
    abstract name starting with NUL) or a TCP port of 127.0.0.1."""

    def __init__(self, family, address):
        self.listener = socket.socket(family, socket.SOCK_STREAM)
        self.listener.bind(address)
        self.listener.listen(8)
        self.taken = []

    @staticmethod
    def display(kind):
        """A mute X server on a display number nothing uses -> (server, DISPLAY)."""
        for number in range(64, 1000):
            if os.path.exists("/tmp/.X11-unix/X%d" % number):
                continue
            try:
                if kind == "unix":
                    return (MuteServer(socket.AF_UNIX, "\0/tmp/.X11-unix/X%d" % number),
                            ":%d" % number)
                return MuteServer(socket.AF_INET, ("127.0.0.1", 6000 + number)), \
                    "127.0.0.1:%d" % number
            except OSError:
                continue
        raise AssertionError("no free display number")

    def connected(self):
        """True once a connection has come; it is kept open, unanswered."""
        while select.select([self.listener], [], [], 0)[0]:
            self.taken.append(self.listener.accept()[0])
        return bool(self.taken)

    def stop(self):
        for connection in self.taken:
            connection.close()
        self.listener.close()


class DisplayProxy:
    """A display that passes everything to and from a real X server until mute() is called,
    then keeps both connections open and passes nothing more: a server that stops answering."""

    def __init__(self, display):
        self.server_path = "/tmp/.X11-unix/X%s" % display.lstrip(":")
        self.listener, self.display = MuteServer.display("unix")
        self.muted = threading.Event()
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self._pass, daemon=True)
        self.thread.start()

    def _pass(self):
        pairs = {}
        try:
            while not self.stopped.is_set():
                watched = [self.listener.listener] + list(pairs)
                readable = select.select(watched, [], [], 0.05)[0]
                if self.muted.is_set():
                    continue
                for end in readable:
                    if end is self.listener.listener:
                        client = end.accept()[0]
                        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                        server.connect(self.server_path)
                        pairs[client], pairs[server] = server, client
                        continue
                    data = end.recv(65536)
                    if data:
                        pairs[end].sendall(data)
                    else:
                        for closing in (end, pairs.pop(end)):
                            pairs.pop(closing, None)
                            closing.close()
        finally:
            self.stopped.wait()
            for end in pairs:
                end.close()

    def mute(self):
        self.muted.set()

    def stop(self):
        self.stopped.set()
        self.thread.join(timeout=10)
        self.listener.stop()


# ----------------------------------------------------------------------------- display

class Xvfb:
    """A private X server; the display number is chosen by Xvfb itself. With monitors, a list
    of (width, height, x, y), the screen is divided into those RandR monitors; the server then
    keeps going when its last client leaves, which would otherwise take the monitors with it."""

    def __init__(self, width=1024, height=768, directory=None, monitors=None):
        self.width, self.height = width, height
        log = open(os.path.join(directory, "xvfb.log"), "wb") if directory else subprocess.DEVNULL
        self.proc, self.display = start_xvfb(width, height, log,
                                             ["-noreset"] if monitors else [])
        if log is not subprocess.DEVNULL:
            log.close()
        if self.display is None:
            self.stop()
            raise AssertionError("Xvfb did not report a display")
        for i, monitor in enumerate(monitors or []):
            self._set_monitor("M%d" % i, monitor, self._output() if i == 0 else "none")

    def _output(self):
        out = self._xrandr("--query").stdout
        return next(line.split()[0] for line in out.splitlines() if " connected" in line)

    def _set_monitor(self, name, monitor, output):
        width, height, x, y = monitor
        # Sizes in millimetres at about 96 dots an inch.
        self._xrandr("--setmonitor", name, "%d/%dx%d/%d+%d+%d" % (
            width, width * 254 // 960, height, height * 254 // 960, x, y), output)

    def _xrandr(self, *args):
        return subprocess.run(["xrandr"] + list(args), env=self.env(), capture_output=True,
                              text=True, check=True, timeout=60)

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


class WindowManager:
    """A plain window manager (twm) on a display, with the core fonts every X server has; ready
    once it has made its icon manager, after it took over the root."""

    def __init__(self, xvfb, directory):
        rc = os.path.join(directory, "twmrc")
        with open(rc, "w") as f:
            f.write("".join('%s "fixed"\n' % font for font in (
                "TitleFont", "ResizeFont", "MenuFont", "IconFont", "IconManagerFont")))
        log_path = os.path.join(directory, "twm.log")
        self.log = open(log_path, "wb")
        # A server with no client yet resets when a look-up's connection closes; a twm that
        # connected just then is dropped, so it is started once more before that counts.
        for attempt in range(2):
            self.proc = subprocess.Popen(["twm", "-f", rc], env=xvfb.env(),
                                         stdin=subprocess.DEVNULL, stdout=self.log,
                                         stderr=self.log, start_new_session=True)
            wait_until(lambda: subprocess.run(
                ["xdotool", "search", "--name", "TWM Icon Manager"], env=xvfb.env(),
                capture_output=True, timeout=60).returncode == 0 or self.proc.poll() is not None,
                60, "twm to take over the display")
            if self.proc.poll() is None:
                return
        self.log.flush()
        with open(log_path, errors="replace") as f:
            raise AssertionError("twm ended at its start: %s" % f.read()[-2000:])

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=30)
        self.log.close()


def window_geometry(xvfb, window):
    """(x, y, width, height, border) of a window, x and y on the root, as xwininfo says."""
    out = subprocess.run(["xwininfo", "-id", str(window)], env=xvfb.env(), capture_output=True,
                         text=True, check=True, timeout=60).stdout
    field = lambda name: int(re.search(r"%s:\s+(-?\d+)" % name, out).group(1))
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height"), field("Border width"))


def parent_window(xvfb, window):
    out = subprocess.run(["xwininfo", "-children", "-id", str(window)], env=xvfb.env(),
                         capture_output=True, text=True, check=True, timeout=60).stdout
    return int(re.search(r"Parent window id: (0x[0-9a-f]+)", out).group(1), 16)


def root_window(xvfb):
    out = subprocess.run(["xwininfo", "-root"], env=xvfb.env(), capture_output=True, text=True,
                         check=True, timeout=60).stdout
    return int(re.search(r"Window id: (0x[0-9a-f]+)", out).group(1), 16)


def window_of_class(xvfb, name):
    """The first window of that class, or None."""
    out = subprocess.run(["xdotool", "search", "--class", name], env=xvfb.env(),
                         capture_output=True, text=True, timeout=60).stdout.split()
    return int(out[0]) if out else None


def colour_histogram(path, area=None):
    """{(r, g, b): count} of a picture, or of its area (width, height, x, y), via ImageMagick's
    histogram."""
    crop = ["-crop", "%dx%d+%d+%d" % area, "+repage"] if area else []
    out = subprocess.run(["convert", path] + crop + ["-depth", "8", "-format", "%c",
                                                     "histogram:info:-"],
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
        fields = proc_stat(int(entry)) if entry.isdigit() else None
        try:
            if fields and fields[0] == "Z" and int(fields[1]) == os.getpid() and \
                    os.stat("/proc/%s" % entry).st_uid == NOBODY:
                os.waitpid(int(entry), os.WNOHANG)
        except (OSError, ValueError):
            continue


class Daemon:
    """XScreenSaver 6 as uid 65534 in a temporary home, running one program at once without
    fading or locking, on the given Xvfb. With grab_desktop the user lets display programs show
    the desktop; without it the app-defaults decide (Debian's: not). What env holds is added to
    the daemon's environment, which its programs inherit."""

    def __init__(self, xvfb, arguments, directory, settings=None, grab_desktop=True, env=None):
        self.xvfb = xvfb
        self._extra_env = dict(env or {})
        self.home = os.path.join(directory, "home")
        os.makedirs(self.home)
        # The build tree may not be readable by that uid: the program runs from the home.
        self.program = os.path.join(self.home, "vedadazeraz")
        shutil.copy(program(), self.program)
        with open(os.path.join(self.home, ".xscreensaver"), "w") as f:
            f.write("mode: one\nselected: 0\nlock: False\nfade: False\nunfade: False\n"
                    "splash: False\ntimeout: 0:30:00\ncycle: 0:30:00\n%s"
                    "programs: \\\n  \"Vedadazeraz\" %s %s \\n\\\n"
                    % ("grabDesktopImages: True\n" if grab_desktop else "", self.program,
                       " ".join(arguments)))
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
        return dict({"HOME": self.home, "DISPLAY": self.xvfb.display, "PATH": "/usr/bin:/bin",
                     "LANG": "C.UTF-8"}, **self._extra_env)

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
                # Once ended, it is reaped here or, when the daemon ended it, by the daemon.
                wait_until(lambda: self.program_exit() is not None or not alive(self._pid), 30,
                           "the program's end")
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


class HomeTestCase(X11TestCase):
    """A private Xvfb and a home of the test's own, with the path of its settings file (the
    file itself is the test's to write)."""

    def setUp(self):
        super().setUp()
        self.xvfb = self.own(Xvfb(directory=self.directory))
        self.home = os.path.join(self.directory, "home")
        self.settings = os.path.join(self.home, ".config", "vedadazeraz", "settings.ini")
        os.makedirs(os.path.dirname(self.settings))


def main():
    """Run the calling test module; 77 (skipped) outside CI when the tools are missing."""
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing and not in_ci():
        print("skipped: missing %s" % ", ".join(missing), file=sys.stderr)
        return SKIP_CODE
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules["__main__"])
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    return 0 if result.wasSuccessful() else 1
