#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/idle_watch.h"

namespace desktop {

// What a service that tells the idle time only when asked answers: the time since the last
// input, and whether an application holds the session awake. Nothing (and the line to say)
// when it does not answer any more.
struct IdleAnswers {
    std::function<std::optional<std::chrono::milliseconds>()> IdleTime;
    std::function<bool()> HeldAwake = [] { return false; };
    std::string GoneLine;
};

// An idle watch over a service that is asked at times (X11's MIT-SCREEN-SAVER, GNOME's idle
// monitor): in the wait, once the period should be over; during a scene, often, so that the
// first input takes it away at once. An application's hold keeps a scene from starting, not a
// scene shown from going on.
std::unique_ptr<IdleWatch> PollIdle(std::chrono::milliseconds period, IdleAnswers answers);

}  // namespace desktop
