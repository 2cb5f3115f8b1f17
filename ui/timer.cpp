/*
 * Calls OnTimer from WM_TIMER messages; the constructor and both setters go through Update, which
 * fits the system timer to the stored state.
 */
#include "ui/timer.h"

#include "ui/application.h"

namespace ui {

namespace {
constexpr UINT_PTR kTimerId = 1;
}  // namespace

Timer::Timer(Application& application, uint32_t intervalMs, bool enabled)
    : interval_(intervalMs),
      enabled_(enabled),
      window_(application, [this, &application](UINT message, WPARAM wParam, LPARAM, LRESULT&) {
          if (message != WM_TIMER || wParam != kTimerId) return false;
          if (OnTimer) application.Guard(OnTimer);
          return true;
      }) {
    Update();
}

Timer::~Timer() { KillTimer(window_.Handle(), kTimerId); }

void Timer::SetInterval(uint32_t intervalMs) {
    interval_ = intervalMs;
    Update();
}

void Timer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Update();
}

// Starts the interval afresh on each call; disabled or at interval 0, the timer stays stopped.
void Timer::Update() {
    KillTimer(window_.Handle(), kTimerId);
    if (enabled_ && interval_ > 0) SetTimer(window_.Handle(), kTimerId, interval_, nullptr);
}

}  // namespace ui
