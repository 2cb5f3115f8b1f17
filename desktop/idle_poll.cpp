/*
 * Dispatch asks the service and settles idle_, and PrepareWait turns the last answer into the time
 * until the next question. The constructor asks once itself, so a service that does not answer
 * shows in Ending before the first wait.
 */
#include "desktop/idle_poll.h"

#include <algorithm>

namespace desktop {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

constexpr milliseconds kInputLook = 100ms;
constexpr milliseconds kShortestWait = 20ms;
// While an application holds the session awake, whether it still does.
constexpr milliseconds kHoldLook = 1s;

class PolledIdle final : public IdleWatch {
public:
    PolledIdle(milliseconds period, IdleAnswers answers)
        : period_(period), answers_(std::move(answers)), restarted_(Clock::now()) {
        Dispatch(false);
    }

    int Descriptor() const override { return -1; }

    std::optional<milliseconds> PrepareWait() override {
        if (idle_) return kInputLook;
        const auto since = std::chrono::duration_cast<milliseconds>(Clock::now() - restarted_);
        // The service's count runs on through Restart, so the smaller time counts: with a period
        // of 60 s, idleTime_ 300 s and a restart 10 s ago, the wait is 50 s.
        const milliseconds idleFor = std::min(idleTime_, since);
        if (idleFor >= period_) return kHoldLook;
        // A remainder of 3 ms becomes 20, so that the caller does not spin.
        return std::max(period_ - idleFor, kShortestWait);
    }

    void Dispatch(bool) override {
        if (gone_) return;
        const std::optional<milliseconds> idleTime = answers_.IdleTime();
        if (!idleTime) {
            // This is final: no later Dispatch asks again.
            gone_ = true;
            idle_ = false;
            return;
        }
        idleTime_ = *idleTime;
        const bool quiet = idleTime_ >= period_ && Clock::now() - restarted_ >= period_;
        // HeldAwake is asked only when quiet begins or a hold lasts; while idle_ stands, the short
        // circuit skips it.
        idle_ = quiet && (idle_ || !answers_.HeldAwake());
    }

    bool Idle() const override { return idle_; }

    void Restart() override {
        restarted_ = Clock::now();
        idle_ = false;
    }

    std::optional<DisplayEnding> Ending() override {
        if (!gone_) return std::nullopt;
        return DisplayEnding{1, answers_.GoneLine};
    }

private:
    milliseconds period_;
    IdleAnswers answers_;
    Clock::time_point restarted_;
    milliseconds idleTime_{0};
    bool idle_ = false;
    bool gone_ = false;
};

}  // namespace

std::unique_ptr<IdleWatch> PollIdle(milliseconds period, IdleAnswers answers) {
    return std::make_unique<PolledIdle>(period, std::move(answers));
}

}  // namespace desktop
