// Stands in for the display settings' preview: a visible top-level window of a given outer size
// that a preview run puts its window into.
//
//   preview_host [--width W] [--height H] [--border] [--controls] [--timeout MS]
//
// Prints {"hwnd":..,"pid":..,"tid":..} on stdout, then obeys lines on stdin:
//   destroy   destroy the window, print "destroyed", exit 0
//   exit      exit at once without destroying the window
//   box TEXT  show a message box (caption "確認") owned by the window, print "box N" when it ends
// End of stdin, or the time-out (default 300000 ms), counts as "destroy".
// --keeper shows nothing and ignores stdin: it only keeps Wine's desktop process alive between
// the tests of a run, which saves seconds per start.
// --controls adds a button, a check box, a scroll bar and a static with Japanese texts, so the
// window probe has something to read; a click on the button prints "clicked".
#include <windows.h>
// These need windows.h before them.
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr UINT kLineMessage = WM_APP + 1;
constexpr UINT_PTR kTimeoutTimer = 1;
constexpr int kButtonId = 101;

struct Options {
    int width = 152;
    int height = 112;
    bool border = false;
    bool controls = false;
    bool keeper = false;
    UINT timeout_ms = 300000;
};

DWORD main_thread = 0;

void Say(const char* text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Reads stdin lines on a thread of its own and hands each to the window thread.
DWORD WINAPI ReadInput(void*) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::string line;
    char c;
    DWORD got = 0;
    while (ReadFile(input, &c, 1, &got, nullptr) && got == 1) {
        if (c == '\n') {
            PostThreadMessageW(main_thread, kLineMessage, 0,
                               reinterpret_cast<LPARAM>(new std::string(line)));
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    PostThreadMessageW(main_thread, kLineMessage, 0,
                       reinterpret_cast<LPARAM>(new std::string("destroy")));
    return 0;
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wparam) == kButtonId && HIWORD(wparam) == BN_CLICKED) Say("clicked");
            return 0;
        case WM_TIMER:
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            Say("destroyed");
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

void AddControls(HWND host, HINSTANCE instance) {
    CreateWindowExW(0, L"BUTTON", L"押す", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 4, 4, 60, 20,
                    host, reinterpret_cast<HMENU>(kButtonId), instance, nullptr);
    HWND check = CreateWindowExW(0, L"BUTTON", L"雲", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 4,
                                 28, 60, 20, host, reinterpret_cast<HMENU>(102), instance, nullptr);
    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    HWND bar = CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_VISIBLE | SBS_HORZ, 4, 52, 100,
                               16, host, reinterpret_cast<HMENU>(103), instance, nullptr);
    SetScrollRange(bar, SB_CTL, 1, 30, FALSE);
    SetScrollPos(bar, SB_CTL, 7, TRUE);
    CreateWindowExW(0, L"STATIC", L"飛行機の数", WS_CHILD | WS_VISIBLE, 4, 72, 100, 16, host,
                    reinterpret_cast<HMENU>(104), instance, nullptr);
}

Options ReadOptions() {
    Options options;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; i < argc; ++i) {
        std::wstring flag = argv[i];
        bool has_value = i + 1 < argc;
        if (flag == L"--width" && has_value) {
            options.width = _wtoi(argv[++i]);
        } else if (flag == L"--height" && has_value) {
            options.height = _wtoi(argv[++i]);
        } else if (flag == L"--timeout" && has_value) {
            options.timeout_ms = static_cast<UINT>(_wtoi(argv[++i]));
        } else if (flag == L"--border") {
            options.border = true;
        } else if (flag == L"--keeper") {
            options.keeper = true;
        } else if (flag == L"--controls") {
            options.controls = true;
        }
    }
    LocalFree(argv);
    return options;
}

HWND CreateHost(const Options& options, HINSTANCE instance) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = HostProc;
    window_class.hInstance = instance;
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    window_class.lpszClassName = L"VzPreviewHost";
    RegisterClassW(&window_class);
    DWORD style = (options.keeper ? 0 : WS_POPUP | WS_VISIBLE) |
                  (options.border ? WS_BORDER | WS_THICKFRAME : 0);
    return CreateWindowExW(0, window_class.lpszClassName, L"Preview host", style, 40, 40,
                           options.width, options.height, nullptr, nullptr, instance, nullptr);
}

void Obey(HWND host, const std::string& line) {
    if (line == "destroy") {
        DestroyWindow(host);
    } else if (line == "exit") {
        ExitProcess(0);
    } else if (line.rfind("box ", 0) == 0) {
        std::wstring text(line.size(), L'\0');
        text.resize(MultiByteToWideChar(CP_UTF8, 0, line.c_str() + 4,
                                        static_cast<int>(line.size() - 4), text.data(),
                                        static_cast<int>(text.size())));
        int answer = MessageBoxW(host, text.c_str(), L"確認", MB_OK | MB_ICONERROR);
        char reply[32];
        std::snprintf(reply, sizeof(reply), "box %d", answer);
        Say(reply);
    }
}

}  // namespace

int main() {
    main_thread = GetCurrentThreadId();
    Options options = ReadOptions();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND host = CreateHost(options, instance);
    if (!host) return 1;
    if (options.controls) AddControls(host, instance);
    SetTimer(host, kTimeoutTimer, options.timeout_ms, nullptr);
    char ready[128];
    std::snprintf(ready, sizeof(ready), "{\"hwnd\":%lu,\"pid\":%lu,\"tid\":%lu}",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(host)),
                  GetCurrentProcessId(), main_thread);
    Say(ready);
    if (!options.keeper) CloseHandle(CreateThread(nullptr, 0, ReadInput, nullptr, 0, nullptr));
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == nullptr && msg.message == kLineMessage) {
            auto* line = reinterpret_cast<std::string*>(msg.lParam);
            Obey(host, *line);
            delete line;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
