#pragma once

#include <windows.h>

#include <functional>

namespace saver {

// Notices that a preview has lost its window: a thread timer (it fires in any message loop of
// the thread, whatever became of the windows) checks four times a second that both the preview
// window and the saver's child inside it still exist, and calls onGone once when either is
// gone. Needed because a host process that just exits destroys nothing the child would hear of.
class PreviewWatch {
public:
    PreviewWatch(HWND preview, HWND child, std::function<void()> onGone);
    ~PreviewWatch();
    PreviewWatch(const PreviewWatch&) = delete;
    PreviewWatch& operator=(const PreviewWatch&) = delete;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR timerId, DWORD);
    void Check();

    static PreviewWatch* active_;
    HWND preview_;
    HWND child_;
    std::function<void()> onGone_;
    UINT_PTR timerId_ = 0;
};

}  // namespace saver
