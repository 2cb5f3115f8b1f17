#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "ui/message_window.h"

namespace ui {

class Application;

// A window timer on a message-only window of its own, so that its ticks arrive whatever
// state its form's window is in, in any message loop of the thread.
class Timer {
public:
    explicit Timer(Application& application, uint32_t intervalMs = 1000, bool enabled = true);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void SetInterval(uint32_t intervalMs);
    uint32_t Interval() const { return interval_; }
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }

    std::function<void()> OnTimer;

private:
    void Update();

    uint32_t interval_;
    bool enabled_;
    MessageWindow window_;
};

}  // namespace ui
