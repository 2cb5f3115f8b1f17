/*
 * Runs the life of the program's windows around one shared Application object. Initialize makes
 * the hidden owner window, Adopt takes over each new form and makes the first one the main form,
 * Run feeds messages to them, and DestroyForms takes them down again. The owner window's own
 * procedure passes close requests and the keyboard focus on to the forms. PumpMessagesFor is a
 * second, timed loop that works without the Application object.
 */
#include "ui/application.h"

#include <cstdint>

#include "base/text_conversion.h"
#include "ui/common_dialogs.h"
#include "ui/form.h"

namespace ui {

namespace {

constexpr wchar_t kApplicationClass[] = L"TApplication";
// Posted to the application window when it takes the focus, to hand the focus on.
constexpr UINT kPassFocus = WM_APP + 0x100;

// Keeps what lies between the last slash and the last dot, so a path ending in \my.saver.exe gives
// "my.saver".
std::string ProgramFileTitle(HINSTANCE instance) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(instance, path, MAX_PATH);
    std::wstring name = path;
    const size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    const size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.erase(dot);
    return vz::Narrow(name);
}

// The topmost visible and enabled top-level window of this thread other than `except`.
HWND TopWindowOfThread(HWND except) {
    // The walk goes down the z-order from the top, so the first match is the uppermost. Disabled
    // windows are passed over, which leaves out those that a ModalScope has switched off.
    const DWORD thread = GetCurrentThreadId();
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
        if (window != except && GetWindowThreadProcessId(window, nullptr) == thread &&
            IsWindowVisible(window) && IsWindowEnabled(window)) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

LRESULT CALLBACK Application::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Application& application = Instance();
    switch (message) {
        case WM_CLOSE:
            // Closing the task-bar button is the main form's close request, close query and all.
            if (Form* main = application.MainForm()) application.Guard([main] { main->Close(); });
            // Returns without DefWindowProcW, whose answer to WM_CLOSE would destroy this window.
            return 0;
        case WM_SETFOCUS:
            // This window has no size: the keyboard belongs to the form on top of it.
            PostMessageW(window, kPassFocus, 0, 0);
            return 0;
        case kPassFocus:
            // The message was posted, so the focus may have moved elsewhere by now; then nothing
            // is activated.
            if (GetFocus() == window) {
                if (HWND top = TopWindowOfThread(window)) SetActiveWindow(top);
            }
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

Application& Application::Instance() {
    static Application application;
    return application;
}

void Application::Initialize(HINSTANCE instance) {
    instance_ = instance;
    // Set before the window is created, as it becomes the caption. It overwrites an earlier title,
    // so SetTitle belongs after Initialize.
    title_ = ProgramFileTitle(instance);

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kApplicationClass;
    RegisterClassExW(&windowClass);
    handle_ = CreateWindowExW(0, kApplicationClass, vz::Widen(title_).c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                              0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
}

void Application::SetTitle(const std::string& title) {
    title_ = title;
    if (handle_) SetWindowTextW(handle_, vz::Widen(title_).c_str());
}

void Application::Adopt(std::unique_ptr<Form> form) {
    Form* created = form.get();
    // The form is owned before its creation handler runs; moving the pointer into the list leaves
    // the form itself where it is.
    forms_.push_back(std::move(form));
    created->AfterConstruction();
    if (!mainForm_) {
        mainForm_ = created;
        created->Handle();
    }
}

void Application::Run() {
    if (!mainForm_) return;
    mainForm_->Show();
    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error, and both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        bool handled = false;
        if (filter_) filter_(message, handled);
        if (handled) continue;
        if (Form* form = Form::FromWindow(message.hwnd); form && form->PreTranslate(message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Application::Terminate() { PostQuitMessage(0); }

void Application::DestroyForms() {
    while (!forms_.empty()) {
        // Runs while the form is still whole and in the list. The main form pointer is cleared
        // before the form goes, so it never names a destroyed one.
        forms_.back()->BeforeDestruction();
        if (forms_.back().get() == mainForm_) mainForm_ = nullptr;
        forms_.pop_back();
    }
}

void Application::ShowException(const std::exception& error) {
    std::string text = error.what();
    if (text.empty() || text.back() != '.') text += '.';
    // Taken before the scope disables the other windows, so that the box is owned by the window in
    // use.
    HWND owner = GetActiveWindow();
    ModalScope scope(owner);
    MessageBoxW(owner, vz::Widen(text).c_str(), vz::Widen(title_).c_str(),
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

bool PumpMessagesFor(DWORD ms, HANDLE wakeOn) {
    const DWORD end = GetTickCount() + ms;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // The quit message has been taken off the queue here, so the caller learns of it only
            // from the false result.
            if (message.message == WM_QUIT) return false;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        DWORD wait = INFINITE;
        if (ms != INFINITE) {
            // The signed difference survives the tick counter's wrap: an end of 0x10 seen at
            // 0xFFFFFFF0 leaves 32 ms. With ms at 0 the queue is emptied once and the function
            // returns.
            const auto left = static_cast<int32_t>(end - GetTickCount());
            if (left <= 0) return true;
            wait = static_cast<DWORD>(left);
        }
        // With no handle to wait on, WAIT_OBJECT_0 means input arrived.
        const DWORD count = wakeOn ? 1 : 0;
        const DWORD woke = MsgWaitForMultipleObjects(count, &wakeOn, FALSE, wait, QS_ALLINPUT);
        if (wakeOn && woke == WAIT_OBJECT_0) return true;
    }
}

}  // namespace ui
