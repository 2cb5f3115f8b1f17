/*
 * Joins a Win32 window procedure to a C++ object. The constructor registers the window class if
 * needed, creates the window and stores its own address in the window's user data; WindowProc
 * reads that back and offers the message to the handler, then to DefWindowProcW if it was not
 * taken.
 */
#include "ui/message_window.h"

#include "ui/application.h"

namespace ui {

namespace {
constexpr wchar_t kMessageWindowClass[] = L"TPUtilWindow";
}  // namespace

MessageWindow::MessageWindow(Application& application, Handler handler)
    : handler_(std::move(handler)) {
    const HINSTANCE instance = application.ModuleInstance();
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    // Succeeds once an earlier MessageWindow has registered the class, so that it is registered
    // only once.
    if (!GetClassInfoExW(instance, kMessageWindowClass, &windowClass)) {
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kMessageWindowClass;
        RegisterClassExW(&windowClass);
    }
    window_ = CreateWindowExW(0, kMessageWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              instance, nullptr);
    // Messages sent during creation come before this line, find a null pointer and get the default
    // handling.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MessageWindow::~MessageWindow() {
    if (window_) DestroyWindow(window_);
}

LRESULT CALLBACK MessageWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    LRESULT result = 0;
    if (self && self->handler_ && self->handler_(message, wParam, lParam, result)) return result;
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace ui
