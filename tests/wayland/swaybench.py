"""The Wayland test bench: the real native program on a headless sway of the test's own.

sway will not run as root, so the compositor, the program and every client of the test (grim,
swaymsg, wtype, the virtual pointer) run as uid 65534 in a temporary home with a runtime folder
of their own. A test case makes what it needs through this module and stops exactly that in
tearDown, by process id. Nothing is shared between test files, so they may run side by side.

Environment given by CTest: VZ_PROGRAM (the built program), VZ_VIRTUAL_POINTER, VZ_FRAME_CHECK,
VZ_SOURCE_DIR. A machine without sway, grim or wtype fails these tests loudly.
"""

import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "support"))
from bench_common import proc_stat, wait_until  # noqa: E402,F401

NOBODY = 65534  # sway refuses to run as root
TOOLS = ["sway", "swaymsg", "swaybg", "grim", "wtype", "setpriv"]
SEED = 1700000000


def source_dir():
    return os.environ.get("VZ_SOURCE_DIR", os.path.dirname(os.path.dirname(HERE)))


def built(variable, *default):
    path = os.environ.get(variable, os.path.join(source_dir(), "build", "native", *default))
    if not os.path.isfile(path):
        raise AssertionError("not built: %s" % path)
    return path


def program():
    return built("VZ_PROGRAM", "x11", "vedadazeraz")


def check_tools():
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        raise AssertionError("the Wayland tests need %s (tools/install-deps.sh installs them)"
                             % ", ".join(missing))


def stop_group(process):
    """Ends a process started in a session of its own and everything it started: SIGTERM, then
    SIGKILL for a group that has not gone within 20 s."""
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(20)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait(20)


def as_nobody(command, env):
    """The command line that runs `command` as uid 65534 with exactly `env`."""
    return (["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
             "env", "-i"] + ["%s=%s" % item for item in sorted(env.items())] + list(command))


def alive(pid):
    """True while the process exists and is not a zombie."""
    fields = proc_stat(pid)
    return bool(fields) and fields[0] != "Z"


def read_ppm(path):
    """(width, height, RGB bytes) of a binary PPM as grim writes it."""
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    if fields[0] != b"P6" or fields[3] != b"255":
        raise AssertionError("not an 8-bit binary PPM: %s" % path)
    return int(fields[1]), int(fields[2]), fields[4]


class Sway:
    """A headless sway with outputs of the given sizes, side by side from the left, owned by
    uid 65534 in `directory`. With a host (another Sway), it runs nested instead: each output a
    window of the host's, sized by the host's tiling, so that closing the window takes the output
    away (a headless output can be neither unplugged nor disabled in this sway)."""

    def __init__(self, directory, sizes=((640, 480),), wallpaper=None, host=None, config=()):
        check_tools()
        self.directory = directory
        self.home = os.path.join(directory, "home")
        self.run_dir = os.path.join(directory, "run")
        os.makedirs(self.run_dir, mode=0o700)
        os.makedirs(self.home)
        lines = ["default_border none", "focus_follows_mouse no"]
        x = 0
        for number, (width, height) in enumerate(sizes, 1):
            lines.append("output %s-%d resolution %dx%d position %d 0"
                         % ("HEADLESS" if host is None else "WL", number, width, height, x))
            x += width
        if wallpaper is not None:
            lines.append("output * bg %s stretch" % wallpaper)
        lines += config
        self.config = os.path.join(directory, "sway.config")
        with open(self.config, "w") as f:
            f.write("\n".join(lines) + "\n")
        for path in (directory, self.home, self.run_dir, self.config):
            os.chown(path, NOBODY, NOBODY)
        self.base_env = {"PATH": "/usr/bin:/bin", "HOME": self.home,
                         "XDG_RUNTIME_DIR": self.run_dir}
        env = dict(self.base_env, WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1")
        if host is None:
            env.update(WLR_BACKENDS="headless", WLR_HEADLESS_OUTPUTS=str(len(sizes)))
        else:
            env.update(WLR_BACKENDS="wayland", WLR_WL_OUTPUTS=str(len(sizes)),
                       WAYLAND_DISPLAY=os.path.join(host.run_dir, host.env["WAYLAND_DISPLAY"]))
        self.host = host
        self.log_path = os.path.join(directory, "sway.log")
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(as_nobody(["sway", "-c", self.config], env),
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                            start_new_session=True)
        try:
            wait_until(self.sockets, 30, "sway's sockets (log: %s)" % self.log_path)
            wait_until(lambda: len(self.outputs()) == len(sizes), 30, "sway's outputs")
            if wallpaper is not None:
                wait_until(self.wallpaper_shown, 30, "the wallpaper")
        except AssertionError:
            self.stop()
            raise AssertionError("sway did not start:\n" + self.log())

    def sockets(self):
        displays = [p for p in glob.glob(os.path.join(self.run_dir, "wayland-*"))
                    if not p.endswith(".lock")]
        ipc = glob.glob(os.path.join(self.run_dir, "sway-ipc.*.sock"))
        if not displays or not ipc:
            return None
        self.env = dict(self.base_env, WAYLAND_DISPLAY=os.path.basename(displays[0]),
                        SWAYSOCK=ipc[0])
        return True

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()[-4000:]

    def run(self, command, **kwargs):
        """Runs a client to its end as the compositor's user -> CompletedProcess."""
        return subprocess.run(as_nobody(command, self.env), capture_output=True, timeout=60,
                              **kwargs)

    def msg(self, *words, kind=None):
        command = ["swaymsg"] + (["-t", kind] if kind else []) + list(words)
        done = self.run(command)
        if done.returncode != 0:
            raise AssertionError("swaymsg %s failed: %s" % (" ".join(words), done.stdout))
        return json.loads(done.stdout)

    def outputs(self):
        """{name: (x, y, width, height)} of the active outputs."""
        try:
            found = self.msg(kind="get_outputs")
        except (AssertionError, ValueError):
            return {}
        return {o["name"]: (o["rect"]["x"], o["rect"]["y"], o["rect"]["width"],
                            o["rect"]["height"]) for o in found if o.get("active")}

    def type_key_until(self, ended, what):
        """Types a key with wtype until ended() says the program took it. wtype brings a new
        keyboard each time and types at once, so the key may be down before the program has
        the keyboard (a key held as the focus came, which it lets go); it waits a moment first."""
        def typed():
            done = self.run(["wtype", "-s", "200", "x"])
            if done.returncode != 0:
                raise AssertionError("wtype failed: %s" % done.stderr)
            return ended()
        wait_until(typed, 90, what, interval=0.1)

    def remove_output(self, name):
        """Takes a nested sway's output away: its window on the host is closed."""
        self.host.msg('[title="wlroots - %s"] kill' % name)

    def wallpaper_shown(self):
        """True once every output shows more than one colour."""
        for name in self.outputs():
            shot = self.screenshot(name, os.path.join(self.directory, "wallpaper.ppm"))
            if shot is None:
                return False
            pixels = read_ppm(shot)[2]
            if pixels.count(pixels[:3]) * 3 == len(pixels):
                return False
        return True

    def screenshot(self, output, path):
        """A PPM of what the output shows -> path, or None when grim failed."""
        done = self.run(["grim", "-t", "ppm", "-o", output, path])
        return path if done.returncode == 0 else None

    def stop(self):
        stop_group(self.process)


class Program:
    """The program as uid 65534 on the compositor, stderr in a file."""

    def __init__(self, sway, arguments, name="program"):
        self.stderr_path = os.path.join(sway.directory, name + ".stderr")
        with open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(
                as_nobody([program(), "--wayland"] + list(arguments), sway.env),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                start_new_session=True)

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    def stderr(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def wait(self, timeout=30):
        """The exit code (negative: the signal it died of); fails after `timeout` s."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program still runs after %s s; stderr: %s"
                                 % (timeout, self.stderr()))

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(20)


class VirtualPointer:
    """A pointer device for the headless compositor, moved line by line."""

    def __init__(self, sway):
        self.process = subprocess.Popen(
            as_nobody([built("VZ_VIRTUAL_POINTER", "tests", "wayland", "programs",
                             "virtual_pointer")], sway.env),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            text=True, start_new_session=True)
        self._answer()

    def _answer(self):
        line = self.process.stdout.readline().strip()
        if line != "ok":
            raise AssertionError("the virtual pointer said %r" % line)

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        self._answer()

    def send_until(self, command, ended, what):
        """Sends the command until ended() says the program took it: a pointer that is new to
        the seat reaches the program only once it has asked for the seat's pointer."""
        def sent():
            self.send(command)
            return ended()
        wait_until(sent, 30, what, interval=0.1)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(20)


def output_number(sway, output):
    """The output's number for the program, which seeds its scene from the clock + that number:
    its place among the outputs there are, in the order the compositor made them."""
    names = sorted(sway.outputs(), key=lambda name: int(name.rsplit("-", 1)[1]))
    return names.index(output)


def frame_check(shot, size, frames, settings=(), desktop=None, figures=None, number=0, scale=1):
    """None when the screenshot is the memory canvas's frame (with the --fps figures in a box of
    the size `figures` at the lower left) of the scene of output `number`, else how it differs.
    At a pixel scale above 1, `size` is the screenshot's, the frame a scale-th of it (rounded
    up), each of its pixels shown as a scale x scale block."""
    scene = tuple(-(-length // scale) for length in size)
    command = [built("VZ_FRAME_CHECK", "tests", "wayland", "programs", "frame_check"), shot,
               "--size", "%dx%d" % scene, "--frames", str(frames), "--clock", str(SEED + number),
               "--scale", str(scale)]
    for setting in settings:
        command += ["--set", setting]
    if desktop is not None:
        command += ["--desktop", desktop]
    if figures is not None:
        command += ["--figures", "%dx%d" % figures]
    done = subprocess.run(command, capture_output=True, text=True, timeout=60)
    if done.returncode == 0:
        return None
    return (done.stdout + done.stderr).strip() or "frame_check failed"


class WaylandTestCase(unittest.TestCase):
    """Owns a temporary folder (uid 65534's) and everything started through own()."""

    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="vz-wayland-")
        os.chmod(self.directory, 0o755)
        self._owned = []

    def tearDown(self):
        for thing in reversed(self._owned):
            thing.stop()
        shutil.rmtree(self.directory, ignore_errors=True)

    def own(self, thing):
        self._owned.append(thing)
        return thing

    def start_sway(self, sizes=((640, 480),), wallpaper=None, host=None, config=()):
        sub = os.path.join(self.directory, "sway%d" % len(self._owned))
        os.makedirs(sub)
        return self.own(Sway(sub, sizes, wallpaper, host, config))

    def start_nested_sway(self, outputs):
        """A sway whose outputs can be taken away, nested in a headless one."""
        return self.start_sway(((640, 480),) * outputs, host=self.start_sway(((1280, 720),)))

    def start_program(self, sway, arguments):
        return self.own(Program(sway, ["--seed", str(SEED)] + list(arguments)))

    def start_shown(self, sway, arguments=("--background", "fill")):
        """The program, once it shows its first frame on every output."""
        program = self.start_program(sway, list(arguments) + ["--frames", "1"])
        settings = ["Desktop=0", "Fills=1"] if "fill" in arguments else []
        for name, (_, _, width, height) in sway.outputs().items():
            self.expect_frame(sway, name, None if sway.host else (width, height), 1, settings,
                              program=program)
        return program

    def expect_runs_on(self, program, seconds=1.0):
        """The program does not end within `seconds` (an event that must not end it)."""
        try:
            wait_until(lambda: not program.running(), seconds, "the program to end")
        except AssertionError:
            return
        raise AssertionError("the program ended (%s); stderr: %s"
                             % (program.process.returncode, program.stderr()))

    def expect_frame(self, sway, output, size, frames, settings=(), desktop=None, program=None,
                     figures=None, scale=1):
        """Waits until the output shows the memory canvas's frame `frames` (at that pixel
        scale, `size` then the output's real pixels)."""
        shot = os.path.join(sway.directory, "%s-%d.ppm" % (output, frames))
        said = {}

        def shows():
            if sway.screenshot(output, shot) is None:
                said["difference"] = "grim failed"
                return False
            # A nested sway's outputs take the size of their windows, which the host may
            # still be changing: those are checked at the size they have.
            said["difference"] = frame_check(shot, size or read_ppm(shot)[:2], frames,
                                             settings, desktop, figures,
                                             output_number(sway, output), scale)
            return said["difference"] is None
        try:
            wait_until(shows, 30, "frame %d on %s" % (frames, output), interval=0.2)
        except AssertionError as e:
            raise AssertionError("%s: %s; stderr: %s" % (e, said.get("difference"),
                                                        program.stderr() if program else ""))
