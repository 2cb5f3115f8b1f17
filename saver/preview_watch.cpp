/*
 * Polls two windows from a thread timer and reports once when either is gone. The timer callback
 * receives no object pointer, so the static active_ leads it to the watch, and only the latest one
 * is served.
 */
#include "saver/preview_watch.h"

namespace saver {

namespace {
constexpr UINT kCheckIntervalMs = 250;
}  // namespace

PreviewWatch* PreviewWatch::active_ = nullptr;

PreviewWatch::PreviewWatch(HWND preview, HWND child, std::function<void()> onGone)
    : preview_(preview), child_(child), onGone_(std::move(onGone)) {
    active_ = this;
    timerId_ = SetTimer(nullptr, 0, kCheckIntervalMs, Tick);
}

PreviewWatch::~PreviewWatch() {
    if (timerId_) KillTimer(nullptr, timerId_);
    if (active_ == this) active_ = nullptr;
}

void CALLBACK PreviewWatch::Tick(HWND, UINT, UINT_PTR timerId, DWORD) {
    if (active_ && active_->timerId_ == timerId) active_->Check();
}

void PreviewWatch::Check() {
    if (IsWindow(preview_) && IsWindow(child_)) return;
    // Stopped before the callback, so that a message loop run inside it cannot report again.
    KillTimer(nullptr, timerId_);
    timerId_ = 0;
    if (onGone_) onGone_();
}

}  // namespace saver
