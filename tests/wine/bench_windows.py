"""Windows and controls of the programs under test, read and driven from outside through the
window probe (a helper program of the Windows build); the pointer and real X input on the
bench's display; the preview host that stands in for the window of a preview; and the saver's
full-screen run started and ready for input.

Window handles are plain ints (as Windows prints them in decimal). Process ids from the window
probe are Windows process ids, not Unix ones.
"""

import json
import os
import subprocess

from bench_wine import SCR_NAME, program, run, scr_path, start, state, wait_until, windows_path
from bench_common import xrandr_layout  # reachable once bench_wine has put it on the path

__all__ = [
    "window_probe", "windows", "find_window", "window_info", "children", "is_window", "press",
    "press_button", "post", "post_thread", "message_boxes", "wait_message_box",
    "dismiss_message_box", "file_resources", "foreground_window", "cursor_pos",
    "set_cursor_pos", "pointer_visible", "xdotool", "set_desktop_noise", "monitors",
    "set_monitor_layout",
    "PreviewHost", "start_preview_host", "start_saver", "start_ready_saver",
    "WM_CLOSE", "WM_KEYDOWN", "WM_MOUSEMOVE", "WM_LBUTTONDOWN", "WM_SYSCOMMAND", "SC_CLOSE",
    "SC_SCREENSAVE", "WS_POPUP", "WS_CAPTION", "WS_THICKFRAME", "WS_EX_TOPMOST",
]

# Window messages, system commands and window styles (winuser.h).
WM_CLOSE = 0x0010
WM_KEYDOWN = 0x0100
WM_MOUSEMOVE = 0x0200
WM_LBUTTONDOWN = 0x0201
WM_SYSCOMMAND = 0x0112
SC_CLOSE = 0xF060
SC_SCREENSAVE = 0xF140
WS_POPUP = 0x80000000
WS_CAPTION = 0x00C00000
WS_THICKFRAME = 0x00040000
WS_EX_TOPMOST = 0x00000008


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


def find_window(timeout=60, **criteria):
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


def wait_message_box(exe=SCR_NAME, pid=None, timeout=60):
    """Wait for a message box of the process -> {hwnd, caption, text, icon, buttons}.

    The icon is read off the screen, and a box just shown may not have drawn it yet: a box is
    taken once its icon reads as one of the kinds (or none); one that still reads "other" when
    the time is up is returned as it is, for the test to judge.
    """
    seen = []

    def drawn_box():
        boxes = message_boxes(exe, pid)
        seen[:] = boxes[:1]
        return boxes[0] if boxes and boxes[0]["icon"] != "other" else None
    try:
        return wait_until(drawn_box, timeout=timeout, what="a message box of %s" % (pid or exe))
    except AssertionError:
        if seen:
            return seen[0]
        raise


def dismiss_message_box(exe=SCR_NAME, pid=None, button=None, timeout=60):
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


# ----------------------------------------------------------------------------- X display

def cursor_info():
    """GetCursorInfo as a Windows program sees it -> {"showing", "x", "y", "foreground"}."""
    res = run([program("media_player_check", "cursor_probe.exe")])
    if res.code != 0:
        raise AssertionError("cursor_probe failed: %r" % res)
    return json.loads(res.stdout)


def wine_pointer_at():
    """Where Wine has the pointer, in its screen coordinates -> (x, y)."""
    info = cursor_info()
    return info["x"], info["y"]


def pointer_visible():
    """Whether the pointer shows, as the foreground window's thread has it (GetCursorInfo),
    wherever the X pointer happens to stand."""
    return cursor_info()["showing"]


def pointer_at():
    """Where the X pointer stands -> (x, y)."""
    env = dict(os.environ, DISPLAY=state()["display"])
    said = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=env, check=True,
                          timeout=30, capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in said.splitlines() if "=" in line)
    return int(values["X"]), int(values["Y"])


def xdotool(*args):
    """Real X input on the bench's display: xdotool with `args` (to whatever window has the
    pointer or the keyboard)."""
    env = dict(os.environ, DISPLAY=state()["display"])
    subprocess.run(["xdotool"] + [str(a) for a in args], env=env, check=True, timeout=30,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def set_desktop_noise(width, height):
    """Covers the bench's root window (width x height) with black and white noise, no two
    places of it alike: a picture of the desktop shows where on the screen it was taken."""
    noise = os.path.join(state()["dir"], "noise.xbm")
    subprocess.run(["convert", "-size", "%dx%d" % (width, height), "xc:gray", "-seed", "17",
                    "+noise", "Random", "-colorspace", "gray", "-threshold", "50%", noise],
                   check=True, timeout=60)
    env = dict(os.environ, DISPLAY=state()["display"])
    subprocess.run(["xsetroot", "-bitmap", noise], env=env, check=True, timeout=30)


def monitors():
    """The monitors as the programs see them -> (virtual screen [l, t, r, b], monitor rects
    [[l, t, r, b], ...] in EnumDisplayMonitors order, index of the primary one)."""
    lines = window_probe("monitors")
    rects = [line["rect"] for line in lines[1:]]
    primary = next(i for i, line in enumerate(lines[1:]) if line["primary"])
    return lines[0]["virtual"], rects, primary


def set_monitor_layout(layout, primary=0, timeout=60):
    """Puts the bench's Xorg outputs into `layout`, a list of (width, height, x, y) in X pixels
    with `primary` the primary one, and waits until the programs see it. Windows puts the
    primary monitor's corner at (0, 0) -> the monitors' rectangles on Windows, in the order of
    `layout`, and the virtual screen.

    Wine keeps the pointer's place in the old layout's coordinates until it learns of a move,
    and a saver started then takes its first message for one: put the pointer in place with
    set_cursor_pos before starting one."""
    xrandr_layout(state()["display"], layout, primary)
    px, py = layout[primary][2], layout[primary][3]
    expected = [[x - px, y - py, x - px + w, y - py + h] for w, h, x, y in layout]
    virtual = [min(r[0] for r in expected), min(r[1] for r in expected),
               max(r[2] for r in expected), max(r[3] for r in expected)]

    def seen():
        screen, rects, first = monitors()
        return (screen == virtual and sorted(rects) == sorted(expected)
                and rects[first] == expected[primary])
    wait_until(seen, timeout=timeout, what="Wine to see the monitors %r" % expected)
    return expected, virtual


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


def start_saver(*args):
    """Starts the .scr (default /s) and waits for its TForm1 window -> (process, window). A saver
    that ends before its window is seen fails at once, with its exit code."""
    process = start([scr_path()] + list(args or ["/s"]))

    def shown():
        found = windows(exe=SCR_NAME, cls="TForm1")
        if found:
            return found[0]
        if not process.running():
            raise AssertionError("the saver ended (exit code %d) before its window was seen"
                                 % process.wait(1))
        return None

    window = wait_until(shown, timeout=60, what="a window of the saver")
    return process, window


def start_ready_saver(test, pointer=(300, 200), origin=(0, 0)):
    """A /s run with the pointer parked at `pointer` (X pixels) beforehand, its window up and the
    pointer hidden, so that input from now on is measured from that start point. `origin`: the
    primary monitor's corner in X pixels, where Wine's screen coordinates start."""
    # The pointer is there, as X and as Wine have it, before the saver takes its start position:
    # Wine learns of a move made while none of its windows was under the pointer only when
    # asked, and a saver given the old position would take the move for input.
    wine = (pointer[0] - origin[0], pointer[1] - origin[1])
    xdotool("mousemove", *pointer)
    set_cursor_pos(*wine)
    wait_until(lambda: pointer_at() == tuple(pointer), what="the pointer at %r" % (pointer,))
    wait_until(lambda: wine_pointer_at() == wine, what="Wine to see the pointer at %r" % (wine,))
    process, window = start_saver("/s")
    wait_until(lambda: not pointer_visible(), what="the pointer hidden over the saver")
    test.assertTrue(process.running())
    return process, window
