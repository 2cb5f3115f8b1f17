// Looks at and pokes the windows of other processes for the Wine tests. Every answer is one JSON
// object per line on stdout; texts are read with the W functions so Japanese survives.
//
//   list [--exe NAME] [--pid PID] [--class CLASS] [--caption TEXT]   windows at any depth
//   info HWND                       one window with its child controls
//   exists HWND                     {"exists": true|false}
//   boxes [--exe NAME] [--pid PID]  visible message boxes (#32770): caption, text, icon, buttons
//   click HWND                      posts BM_CLICK (a sent one would block on a modal loop)
//   post HWND MSG WPARAM LPARAM     PostMessageW
//   post-thread TID MSG WPARAM LPARAM
//   resources FILE                  string 1, icon count and file version of a program file
//   foreground                      the foreground window
//   cursor | set-cursor X Y
//   monitors                        {"virtual": [l, t, r, b]}, then one line per monitor:
//                                   {"rect": [l, t, r, b], "primary": true|false}
//   handles PID                     {"handles": N}: the kernel handles open in that process
#include <windows.h>
// These need windows.h before them.
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "json_line.h"

namespace {

// Upper limit for one message sent by TextOf or Ask. The waits add up when several windows of one
// listing are slow, because the messages go out one after another.
constexpr UINT kSendTimeoutMs = 2000;

// A window must meet all conditions that are set. Zero or an empty string means "any" for pid, exe
// and class_name, but a search for windows with an empty caption is meaningful, so the caption has
// its own flag.
struct Filter {
    std::wstring exe;
    DWORD pid = 0;
    std::wstring class_name;
    std::wstring caption;
    bool has_caption = false;
};

// Flushing after each line lets a reader on a pipe see an answer at once, even if the next window
// takes long to reply.
void Print(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The message goes to stderr so that stdout carries JSON alone. The returned 2 travels through
// Dispatch to main and becomes the exit code, hence the "return Fail(...)" form in the callers.
int Fail(const wchar_t* what) {
    std::fwprintf(stderr, L"window_probe: %ls\n", what);
    return 2;
}

// Base 0 reads the prefix: "16" and "0x10" both give 16, while "010" is octal and gives 8. Text
// without a number gives 0. The type is signed so that -1 can be passed as a message parameter.
int64_t Number(const wchar_t* text) { return std::wcstoll(text, nullptr, 0); }

HWND Handle(const wchar_t* text) {
    return reinterpret_cast<HWND>(static_cast<intptr_t>(std::wcstoull(text, nullptr, 0)));
}

// Going through uintptr_t avoids sign extension where pointers have 32 bits: 0xFFFF0000 prints as
// 4294901760, not as a negative number. Handle reads such a decimal number back.
int64_t Value(HWND hwnd) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(hwnd)); }

// Taken once per command and shared by all its windows. If the snapshot fails the map is empty:
// Summary then prints an empty exe, and a filter with --exe matches nothing.
std::map<DWORD, std::wstring> ProcessNames() {
    std::map<DWORD, std::wstring> names;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return names;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure size is filled in beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry)) {
        names[entry.th32ProcessID] = entry.szExeFile;
    }
    CloseHandle(snapshot);
    return names;
}

std::wstring BaseName(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[256] = L"";
    GetClassNameW(hwnd, name, 256);
    return name;
}

// WM_GETTEXT is sent because GetWindowTextW does not fetch the text of a control in another
// process. If no answer comes in time, the fallback reads the text the system keeps for the
// window, without involving its thread. The static buffer keeps 64 KB off the stack but makes this
// function unfit for concurrent calls; each result is copied out before returning.
std::wstring TextOf(HWND hwnd) {
    static wchar_t buffer[32768];
    DWORD_PTR copied = 0;
    if (SendMessageTimeoutW(hwnd, WM_GETTEXT, 32768, reinterpret_cast<LPARAM>(buffer),
                            SMTO_ABORTIFHUNG, kSendTimeoutMs, &copied)) {
        return std::wstring(buffer, copied);
    }
    int length = InternalGetWindowText(hwnd, buffer, 32768);
    return std::wstring(buffer, length);
}

// A failed or timed out send leaves the result at 0, which the caller cannot tell from a real
// answer of 0.
LRESULT Ask(HWND hwnd, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(hwnd, message, wparam, lparam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
    return static_cast<LRESULT>(result);
}

// GA_PARENT never yields the owner, which GetParent would return for an owned pop-up; Summary
// reports the owner separately. A top-level window has the desktop as its parent, and that is
// turned into null, printed as 0.
HWND ParentOf(HWND hwnd) {
    HWND parent = GetAncestor(hwnd, GA_PARENT);
    return parent == GetDesktopWindow() ? nullptr : parent;
}

// Each LONG takes at most 11 characters, so the longest text is 44 + 5 for the punctuation + 1 for
// the terminator = 50 bytes.
std::string RectJson(const RECT& r) {
    char text[96];
    std::snprintf(text, sizeof(text), "[%ld,%ld,%ld,%ld]", r.left, r.top, r.right, r.bottom);
    return text;
}

JsonLine Summary(HWND hwnd, const std::map<DWORD, std::wstring>& names) {
    DWORD pid = 0;
    DWORD tid = GetWindowThreadProcessId(hwnd, &pid);
    auto name = names.find(pid);
    JsonLine line;
    // The casts choose the overload: a DWORD or int converts equally well to int64_t and to bool,
    // so passing it bare would be ambiguous. For the same reason BOOL results are compared with
    // FALSE to get a real bool.
    line.Field("hwnd", Value(hwnd))
        .Field("pid", static_cast<int64_t>(pid))
        .Field("tid", static_cast<int64_t>(tid))
        .Field("exe", name == names.end() ? std::wstring() : BaseName(name->second))
        .Field("class", ClassOf(hwnd))
        .Field("caption", TextOf(hwnd))
        .Field("parent", Value(ParentOf(hwnd)))
        .Field("owner", Value(GetWindow(hwnd, GW_OWNER)))
        .Field("visible", IsWindowVisible(hwnd) != FALSE);
    return line;
}

// Serves both EnumWindows and EnumChildWindows. The pointer to the caller's local vector stays
// valid because both return only after their last callback; TRUE keeps the enumeration going.
BOOL CALLBACK Collect(HWND hwnd, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    return TRUE;
}

std::vector<HWND> TopWindows() {
    std::vector<HWND> top;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&top));
    return top;
}

// EnumChildWindows descends to grandchildren by itself, so one call per top-level window reaches
// any depth. The handles are a snapshot, and a window may be gone by the time it is examined.
std::vector<HWND> AllWindows() {
    std::vector<HWND> found;
    for (HWND hwnd : TopWindows()) {
        found.push_back(hwnd);
        EnumChildWindows(hwnd, Collect, reinterpret_cast<LPARAM>(&found));
    }
    return found;
}

// The caption is compared last because TextOf sends a message and may wait; windows rejected
// earlier are not asked. Exe and class ignore case, the caption must match exactly. The exe filter
// is compared with a bare file name, so a filter that contains a path matches nothing.
bool Matches(HWND hwnd, const Filter& filter, const std::map<DWORD, std::wstring>& names) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (filter.pid != 0 && pid != filter.pid) return false;
    if (!filter.exe.empty()) {
        auto name = names.find(pid);
        if (name == names.end() || _wcsicmp(BaseName(name->second).c_str(), filter.exe.c_str())) {
            return false;
        }
    }
    if (!filter.class_name.empty() && _wcsicmp(ClassOf(hwnd).c_str(), filter.class_name.c_str())) {
        return false;
    }
    return !filter.has_caption || TextOf(hwnd) == filter.caption;
}

// Reads flag and value pairs; a repeated flag overwrites the earlier value, and no flags at all is
// accepted and matches every window.
bool ReadFilter(int argc, wchar_t** argv, int first, Filter& filter) {
    for (int i = first; i + 1 < argc; i += 2) {
        std::wstring flag = argv[i];
        if (flag == L"--exe") {
            filter.exe = argv[i + 1];
        } else if (flag == L"--pid") {
            filter.pid = static_cast<DWORD>(Number(argv[i + 1]));
        } else if (flag == L"--class") {
            filter.class_name = argv[i + 1];
        } else if (flag == L"--caption") {
            filter.caption = argv[i + 1];
            filter.has_caption = true;
        } else {
            return false;
        }
    }
    // A flag left without its value is caught here: with argc 5 and first 2 the loop handles one
    // pair and stops at index 4, and 3 % 2 is 1, so the result is false.
    return (argc - first) % 2 == 0;
}

std::string ChildJson(HWND child, HWND parent) {
    RECT r{};
    GetWindowRect(child, &r);
    // Treats the rectangle as two points and converts them from the screen to the parent's client
    // area. With the client origin at 100, 120, a child at [110,130,160,150] becomes
    // [10,10,60,30].
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    std::wstring cls = ClassOf(child);
    JsonLine line;
    line.Field("hwnd", Value(child))
        .Field("id", static_cast<int64_t>(GetDlgCtrlID(child)))
        .Field("class", cls)
        .Field("text", TextOf(child))
        .Field("style", static_cast<int64_t>(static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE))))
        .Field("exstyle",
               static_cast<int64_t>(static_cast<DWORD>(GetWindowLongW(child, GWL_EXSTYLE))))
        .Raw("rect", RectJson(r))
        .Field("visible", IsWindowVisible(child) != FALSE)
        .Field("enabled", IsWindowEnabled(child) != FALSE);
    if (_wcsicmp(cls.c_str(), L"Button") == 0) {
        line.Field("check", static_cast<int64_t>(Ask(child, BM_GETCHECK)));
    }
    if (_wcsicmp(cls.c_str(), L"ScrollBar") == 0) {
        // The zeroed structure makes pos, min and max print as 0 if the query fails.
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        GetScrollInfo(child, SB_CTL, &info);
        line.Field("pos", static_cast<int64_t>(info.nPos))
            .Field("min", static_cast<int64_t>(info.nMin))
            .Field("max", static_cast<int64_t>(info.nMax));
    }
    return line.Text();
}

// Lists immediate children only, in Z order from the top. BoxJson relies on this order for its
// text lines and buttons.
std::vector<HWND> DirectChildren(HWND parent) {
    std::vector<HWND> list;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        list.push_back(child);
    }
    return list;
}

int List(int argc, wchar_t** argv) {
    Filter filter;
    if (!ReadFilter(argc, argv, 2, filter)) return Fail(L"bad list arguments");
    auto names = ProcessNames();
    for (HWND hwnd : AllWindows()) {
        if (Matches(hwnd, filter, names)) Print(Summary(hwnd, names).Text());
    }
    return 0;
}

int Info(HWND hwnd) {
    // Checked first so that a dead handle ends in an error instead of an object full of zeros.
    if (!IsWindow(hwnd)) return Fail(L"no such window");
    auto names = ProcessNames();
    RECT r{};
    GetWindowRect(hwnd, &r);
    RECT client{};
    GetClientRect(hwnd, &client);
    DWORD style = GetWindowLongW(hwnd, GWL_STYLE);
    DWORD exstyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
    std::string kids = "[";
    for (HWND child : DirectChildren(hwnd)) {
        // A length above 1 means that something already follows the opening bracket, so a comma is
        // due.
        if (kids.size() > 1) kids += ',';
        kids += ChildJson(child, hwnd);
    }
    kids += "]";
    char size[64];
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    std::snprintf(size, sizeof(size), "[%ld,%ld]", client.right, client.bottom);
    // Summary returns an object that is still open, since JsonLine adds the closing brace only in
    // Text(), so the details can be appended to it.
    JsonLine line = Summary(hwnd, names);
    line.Field("style", static_cast<int64_t>(style))
        .Field("exstyle", static_cast<int64_t>(exstyle))
        .Raw("rect", RectJson(r))
        .Raw("client", size)
        .Field("enabled", IsWindowEnabled(hwnd) != FALSE)
        .Field("topmost", (exstyle & WS_EX_TOPMOST) != 0)
        .Raw("children", kids);
    Print(line.Text());
    return 0;
}

constexpr int kIconSize = 32;

// A 32 x 32 DIB section selected into a memory DC, 0x00RRGGBB pixels, top row first.
class PixelBlock {
public:
    PixelBlock() : dc_(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        // The negative height makes the rows run from the top down.
        info.bmiHeader = {
            sizeof(BITMAPINFOHEADER), kIconSize, -kIconSize, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
    }
    // A bitmap cannot be deleted while it is selected into a DC, so the former one goes back
    // first. The memory behind bits_ belongs to the bitmap and goes with it.
    ~PixelBlock() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // A copy would release the same DC and bitmap a second time.
    PixelBlock(const PixelBlock&) = delete;
    PixelBlock& operator=(const PixelBlock&) = delete;

    HDC Dc() const { return dc_; }
    std::vector<uint32_t> Pixels() const {
        // GDI may queue drawing calls; without the flush the memory could be read before the last
        // drawing has reached it.
        GdiFlush();
        const auto* first = static_cast<const uint32_t*>(bits_);
        std::vector<uint32_t> pixels(first, first + kIconSize * kIconSize);
        // The top byte carries no colour and may differ between a screen copy and a drawn icon, so
        // it is cleared before pixels are compared.
        for (uint32_t& p : pixels) p &= 0xFFFFFF;
        return pixels;
    }

private:
    HDC dc_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    void* bits_ = nullptr;
};

// Another process's icon handle cannot be drawn here, so the icon is read off the screen and
// compared with the system icons drawn on the same background.
std::wstring IconKind(HWND icon_control) {
    RECT r{};
    GetWindowRect(icon_control, &r);
    PixelBlock shown;
    HDC screen = GetDC(nullptr);
    // Copies what is on the screen at this moment, so the icon has to be painted and uncovered;
    // the copy starts at the control's top left corner.
    BitBlt(shown.Dc(), 0, 0, kIconSize, kIconSize, screen, r.left, r.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    std::vector<uint32_t> seen = shown.Pixels();
    // Takes the corner pixel for the dialog's background, which requires the icon to be
    // transparent there.
    const uint32_t background = seen[0];
    const struct {
        int id;
        const wchar_t* name;
    } kIcons[] = {
        {32513, L"error"}, {32515, L"warning"}, {32516, L"information"}, {32514, L"question"}};
    for (const auto& kind : kIcons) {
        PixelBlock drawn;
        // Pixels hold red in the high byte while a COLORREF holds it in the low one, so the
        // channels are passed to RGB one by one: 0xF0F1F2 gives red 0xF0, green 0xF1, blue 0xF2.
        HBRUSH brush =
            CreateSolidBrush(RGB(background >> 16, (background >> 8) & 0xFF, background & 0xFF));
        RECT all = {0, 0, kIconSize, kIconSize};
        FillRect(drawn.Dc(), &all, brush);
        DeleteObject(brush);
        // LoadIconW without a module returns a shared system icon, which must not be destroyed.
        DrawIconEx(drawn.Dc(), 0, 0, LoadIconW(nullptr, MAKEINTRESOURCEW(kind.id)), kIconSize,
                   kIconSize, 0, nullptr, DI_NORMAL);
        std::vector<uint32_t> expected = drawn.Pixels();
        size_t differing = 0;
        for (size_t i = 0; i < seen.size(); ++i) differing += seen[i] != expected[i];
        // A few stray pixels are tolerated: 1024 / 20 is 51, so up to 50 may differ. The first
        // kind within that limit wins.
        if (differing < seen.size() / 20) return kind.name;
    }
    return L"other";
}

std::string BoxJson(HWND box) {
    std::wstring text;
    std::wstring icon = L"none";
    std::string buttons = "[";
    // The icon style is tested before the text branch, so the caption of an icon control never
    // ends up in the message. Other non-empty static controls are joined with line breaks, and
    // children of any other class are left out.
    for (HWND child : DirectChildren(box)) {
        std::wstring cls = ClassOf(child);
        std::wstring label = TextOf(child);
        if (_wcsicmp(cls.c_str(), L"Button") == 0) {
            JsonLine button;
            button.Field("hwnd", Value(child))
                .Field("id", static_cast<int64_t>(GetDlgCtrlID(child)))
                .Field("text", label);
            if (buttons.size() > 1) buttons += ',';
            buttons += button.Text();
        } else if (_wcsicmp(cls.c_str(), L"Static") == 0 &&
                   (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            icon = IconKind(child);
        } else if (_wcsicmp(cls.c_str(), L"Static") == 0 && !label.empty()) {
            if (!text.empty()) text += L'\n';
            text += label;
        }
    }
    buttons += "]";
    JsonLine line;
    line.Field("hwnd", Value(box))
        .Field("caption", TextOf(box))
        .Field("text", text)
        .Field("icon", icon)
        .Raw("buttons", buttons);
    return line.Text();
}

int Boxes(int argc, wchar_t** argv) {
    Filter filter;
    if (!ReadFilter(argc, argv, 2, filter)) return Fail(L"bad boxes arguments");
    // Set after the arguments are read, so it overrides a --class given by the caller.
    filter.class_name = L"#32770";
    auto names = ProcessNames();
    for (HWND hwnd : TopWindows()) {
        // Visibility is tested first, so hidden windows are not sent a message for their caption.
        if (IsWindowVisible(hwnd) && Matches(hwnd, filter, names)) Print(BoxJson(hwnd));
    }
    return 0;
}

// The system's own count (GetProcessHandleCount) is always 0 under Wine, so every handle value
// up to kHandleScanEnd is tried: a value the process holds can be duplicated, any other cannot.
constexpr uintptr_t kHandleScanEnd = 1u << 16;

int Handles(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_DUP_HANDLE, FALSE, pid);
    if (!process) return Fail(L"cannot open the process");
    int64_t count = 0;
    // Handle values are multiples of 4 and 0 is not a handle, so the scan tries 4 to 65532, which
    // makes 16383 attempts.
    for (uintptr_t value = 4; value < kHandleScanEnd; value += 4) {
        HANDLE copy = nullptr;
        if (DuplicateHandle(process, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &copy, 0,
                            FALSE, DUPLICATE_SAME_ACCESS)) {
            ++count;
            // Closed at once, so that the probe does not pile up a copy of each handle it finds.
            CloseHandle(copy);
        }
    }
    CloseHandle(process);
    Print(JsonLine().Field("handles", count).Text());
    return 0;
}

// The flag decides how argv[2] is read: as a thread id or as a window handle. Success means that
// the message was queued, not that it was handled.
int Post(int argc, wchar_t** argv, bool thread) {
    if (argc != 6) return Fail(L"post needs TARGET MSG WPARAM LPARAM");
    UINT message = static_cast<UINT>(Number(argv[3]));
    auto wparam = static_cast<WPARAM>(Number(argv[4]));
    auto lparam = static_cast<LPARAM>(Number(argv[5]));
    BOOL ok = thread
                  ? PostThreadMessageW(static_cast<DWORD>(Number(argv[2])), message, wparam, lparam)
                  : PostMessageW(Handle(argv[2]), message, wparam, lparam);
    if (!ok) return Fail(L"post failed");
    Print(JsonLine().Field("posted", true).Text());
    return 0;
}

BOOL CALLBACK CountResource(HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// What the Screen Saver list and Explorer read from a program file, without running it.
int FileResources(const wchar_t* path) {
    // Loading as a data file maps the resources without running the program's code or loading the
    // modules it imports.
    HMODULE file = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!file) return Fail(L"cannot open the file");
    wchar_t text[256] = L"";
    // A missing string gives length 0 and so an empty "string1", not an error.
    int length = LoadStringW(file, 1, text, 256);
    int icons = 0;
    EnumResourceNamesW(file, MAKEINTRESOURCEW(14), CountResource,
                       reinterpret_cast<LONG_PTR>(&icons));
    FreeLibrary(file);
    std::wstring version;
    DWORD ignored = 0;
    // The size is 0 for a file without version information; the vector is then empty, the calls
    // below are skipped and "version" stays empty.
    std::vector<BYTE> info(GetFileVersionInfoSizeW(path, &ignored));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    if (!info.empty() &&
        GetFileVersionInfoW(path, 0, static_cast<DWORD>(info.size()), info.data()) &&
        VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &size)) {
        wchar_t number[64];
        std::swprintf(number, 64, L"%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS),
                      LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                      LOWORD(fixed->dwFileVersionLS));
        version = number;
    }
    Print(JsonLine()
              .Field("string1", std::wstring(text, length))
              .Field("icons", static_cast<int64_t>(icons))
              .Field("version", version)
              .Text());
    return 0;
}

BOOL CALLBACK PrintMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // Returning TRUE skips a monitor that cannot be queried and goes on with the next.
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    Print(JsonLine()
              .Raw("rect", RectJson(info.rcMonitor))
              .Field("primary", (info.dwFlags & MONITORINFOF_PRIMARY) != 0)
              .Text());
    return TRUE;
}

int Monitors() {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    // The metrics give a width and a height, so they are added to the origin, which is negative
    // when a monitor lies left of or above the primary one: left -1920 and width 3840 give right
    // 1920.
    const RECT screen{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    Print(JsonLine().Raw("virtual", RectJson(screen)).Text());
    EnumDisplayMonitors(nullptr, nullptr, PrintMonitor, 0);
    return 0;
}

// argc includes the program and the command, so argc == 3 means one argument. A known command with
// a wrong count falls through to the last line; list, boxes and the post commands check their own
// arguments.
int Dispatch(int argc, wchar_t** argv) {
    if (argc < 2) return Fail(L"no command");
    std::wstring command = argv[1];
    if (command == L"list") return List(argc, argv);
    if (command == L"boxes") return Boxes(argc, argv);
    if (command == L"info" && argc == 3) return Info(Handle(argv[2]));
    if (command == L"exists" && argc == 3) {
        // A dead handle is a regular answer here, so the exit code is 0 either way.
        Print(JsonLine().Field("exists", IsWindow(Handle(argv[2])) != FALSE).Text());
        return 0;
    }
    if (command == L"click" && argc == 3) {
        if (!PostMessageW(Handle(argv[2]), BM_CLICK, 0, 0)) return Fail(L"click failed");
        Print(JsonLine().Field("clicked", true).Text());
        return 0;
    }
    if (command == L"post") return Post(argc, argv, false);
    if (command == L"post-thread") return Post(argc, argv, true);
    if (command == L"set-text" && argc == 4) {
        // Sent, so that the control has its text (and told its parent) before this returns.
        if (!SendMessageW(Handle(argv[2]), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[3]))) {
            return Fail(L"set-text failed");
        }
        Print(JsonLine().Field("set", true).Text());
        return 0;
    }
    if (command == L"move" && argc == 5) {
        // For a child window the position is relative to the parent's client area, for a top-level
        // one to the screen. The two zeros are ignored because of SWP_NOSIZE.
        if (!SetWindowPos(Handle(argv[2]), nullptr, static_cast<int>(Number(argv[3])),
                          static_cast<int>(Number(argv[4])), 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
            return Fail(L"move failed");
        }
        Print(JsonLine().Field("moved", true).Text());
        return 0;
    }
    // Takes a thread id, not a window, because focus is kept per input queue and GetFocus would
    // see only the probe's own.
    if (command == L"focus" && argc == 3) {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        if (!GetGUIThreadInfo(static_cast<DWORD>(Number(argv[2])), &info))
            return Fail(L"no thread");
        Print(JsonLine()
                  .Field("focus", Value(info.hwndFocus))
                  .Field("active", Value(info.hwndActive))
                  .Text());
        return 0;
    }
    if (command == L"resources" && argc == 3) return FileResources(argv[2]);
    if (command == L"foreground") {
        Print(JsonLine().Field("hwnd", Value(GetForegroundWindow())).Text());
        return 0;
    }
    if (command == L"handles" && argc == 3) return Handles(static_cast<DWORD>(Number(argv[2])));
    if (command == L"cursor") {
        POINT p{};
        GetCursorPos(&p);
        Print(JsonLine().Field("x", int64_t{p.x}).Field("y", int64_t{p.y}).Text());
        return 0;
    }
    if (command == L"set-cursor" && argc == 4) {
        SetCursorPos(static_cast<int>(Number(argv[2])), static_cast<int>(Number(argv[3])));
        Print(JsonLine().Field("moved", true).Text());
        return 0;
    }
    if (command == L"monitors") return Monitors();
    return Fail(L"unknown command or wrong argument count");
}

}  // namespace

// The arguments are taken from the wide command line, so captions and paths outside the ANSI code
// page arrive intact. They share one block, freed only after Dispatch has finished with it.
int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    int code = Dispatch(argc, argv);
    LocalFree(argv);
    return code;
}
