#pragma once

#include <windows.h>

#include <functional>

namespace ui {

class Application;

// A hidden message-only window that hands its messages to one handler: what a component
// without a window of its own (a timer, a media player) uses to receive its notices.
class MessageWindow {
public:
    // Returns true when it took the message, setting the result.
    using Handler =
        std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)>;

    MessageWindow(Application& application, Handler handler);
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    HWND Handle() const { return window_; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    Handler handler_;
    HWND window_ = nullptr;
};

}  // namespace ui
