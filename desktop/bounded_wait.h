#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/exception.h"

namespace desktop {

// Runs work on a thread of its own and waits for it at most `bound`: true when it finished in
// time (an exception it threw is thrown here), false when the time ran out. A late work is left
// to finish, or not, on its own: nothing of the caller's may be in its reach.
bool FinishesWithin(std::chrono::milliseconds bound, std::function<void()> work);

// The result of work, waited for at most `bound`; throws vz::Exception(late) when the time runs
// out. For a wait on something outside that may never answer (a display, a file).
template <class Work>
auto WithinBound(std::chrono::milliseconds bound, const std::string& late, Work work)
    -> decltype(work()) {
    auto result = std::make_shared<std::optional<decltype(work())>>();
    if (!FinishesWithin(bound, [result, work = std::move(work)] { result->emplace(work()); })) {
        throw vz::Exception(late);
    }
    return std::move(**result);
}

}  // namespace desktop
