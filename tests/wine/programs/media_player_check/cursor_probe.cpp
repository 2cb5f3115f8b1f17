// Tells whether the mouse pointer shows, as the foreground window's thread has it, and which
// window is in the foreground: {"showing": bool, "foreground": HWND}.
#include <windows.h>

#include <cstdio>

int main() {
    CURSORINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetCursorInfo(&info)) return 1;
    std::printf("{\"showing\":%s,\"foreground\":%lu}\n",
                (info.flags & CURSOR_SHOWING) ? "true" : "false",
                static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(GetForegroundWindow())));
    return 0;
}
