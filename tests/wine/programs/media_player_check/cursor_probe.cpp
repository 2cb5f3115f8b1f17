// Tells whether the mouse pointer shows, as the foreground window's thread has it, where Wine
// has it, and which window is in the foreground:
// {"showing": bool, "x": int, "y": int, "foreground": HWND}.
#include <windows.h>

#include <cstdio>

int main() {
    CURSORINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetCursorInfo(&info)) return 1;
    std::printf("{\"showing\":%s,\"x\":%ld,\"y\":%ld,\"foreground\":%lu}\n",
                (info.flags & CURSOR_SHOWING) ? "true" : "false",
                static_cast<long>(info.ptScreenPos.x), static_cast<long>(info.ptScreenPos.y),
                static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(GetForegroundWindow())));
    return 0;
}
