/*
 * Shows a modal message box and moves it to the middle of the screen. ShowMessage sets a CBT hook
 * on its own thread just before the box opens; the hook centres the first dialog box activated and
 * removes itself. centringHook is shared by the two and is null whenever no hook is set.
 */
#include "ui/message_box.h"

#include <windows.h>

#include "base/text_conversion.h"
#include "ui/application.h"

namespace ui {

namespace {

HHOOK centringHook = nullptr;

// "#32770" is the window class Windows gives its dialog boxes, message boxes among them.
bool IsDialogBox(HWND window) {
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    return std::wstring(className) == L"#32770";
}

void CentreOnScreen(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // A 400 by 200 box on a 1920 by 1080 screen goes to (760, 440).
    SetWindowPos(window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A message box is placed by its owner's whereabouts; this moves it to the screen's centre
// when it first becomes active, before it is seen.
LRESULT CALLBACK CentringHook(int code, WPARAM wParam, LPARAM lParam) {
    const HHOOK hook = centringHook;
    if (code == HCBT_ACTIVATE && IsDialogBox(reinterpret_cast<HWND>(wParam))) {
        CentreOnScreen(reinterpret_cast<HWND>(wParam));
        UnhookWindowsHookEx(hook);
        centringHook = nullptr;
        // Zero lets the activation go ahead.
        return 0;
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace

void ShowMessage(const std::string& text) {
    if (!centringHook) {
        centringHook = SetWindowsHookExW(WH_CBT, CentringHook, nullptr, GetCurrentThreadId());
    }
    MessageBoxW(GetActiveWindow(), vz::Widen(text).c_str(),
                vz::Widen(Application::Instance().Title()).c_str(),
                MB_OK | MB_TASKMODAL | MB_SETFOREGROUND);
    // Still set if no dialog box was activated; left in place, the hook would move some later
    // dialog.
    if (centringHook) {
        UnhookWindowsHookEx(centringHook);
        centringHook = nullptr;
    }
}

}  // namespace ui
