// The idle watch over a service asked at times: idle only once both the session and the watch
// have been quiet for the period, held back by an application's hold but never ended by one,
// ended by input, and given up with a line when the service goes.
#include "desktop/idle_poll.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

struct Service {
    std::optional<milliseconds> IdleTime = 0ms;
    bool HeldAwake = false;
    int Asked = 0;
};

std::unique_ptr<desktop::IdleWatch> Watch(milliseconds period, Service& service) {
    return desktop::PollIdle(
        period, {[&service] {
                     ++service.Asked;
                     return service.IdleTime;
                 },
                 [&service] { return service.HeldAwake; }, "the idle monitor went away"});
}

TEST(PollIdle, IdleOnlyOnceTheSessionAndTheWatchHaveBeenQuietForThePeriod) {
    Service service;
    service.IdleTime = 2h;
    // Quiet for long before the watch began: the period counts from its start.
    const auto hour = Watch(1h, service);
    EXPECT_FALSE(hour->Idle());
    EXPECT_EQ(hour->Descriptor(), -1);
    EXPECT_GT(*hour->PrepareWait(), 59min);

    service.IdleTime = 0ms;
    const auto none = Watch(0ms, service);
    EXPECT_TRUE(none->Idle());
    EXPECT_LE(*none->PrepareWait(), 100ms);  // during a scene, input is looked for often
    none->Restart();
    EXPECT_FALSE(none->Idle());
    none->Dispatch(false);
    EXPECT_TRUE(none->Idle());
    EXPECT_EQ(none->Ending(), std::nullopt);
}

TEST(PollIdle, InputEndsTheIdlePeriodAndAHoldOnlyKeepsItFromStarting) {
    Service service;
    service.IdleTime = 5ms;
    service.HeldAwake = true;
    const auto watch = Watch(1ms, service);
    // The watch's own period passes (a millisecond, not waited for by sleeping).
    const auto began = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - began < 2ms) {
    }
    watch->Dispatch(false);
    EXPECT_FALSE(watch->Idle());
    // Held back, it looks again now and then rather than at once.
    EXPECT_GE(*watch->PrepareWait(), 500ms);
    service.HeldAwake = false;
    watch->Dispatch(false);
    EXPECT_TRUE(watch->Idle());
    service.HeldAwake = true;
    watch->Dispatch(false);
    EXPECT_TRUE(watch->Idle());
    service.IdleTime = 0ms;
    watch->Dispatch(false);
    EXPECT_FALSE(watch->Idle());
}

TEST(PollIdle, AServiceThatStopsAnsweringEndsTheProgramWithItsLine) {
    Service service;
    const auto watch = Watch(0ms, service);
    ASSERT_TRUE(watch->Idle());
    service.IdleTime = std::nullopt;
    watch->Dispatch(false);
    EXPECT_FALSE(watch->Idle());
    const auto ending = watch->Ending();
    ASSERT_TRUE(ending.has_value());
    EXPECT_EQ(ending->ExitCode, 1);
    EXPECT_EQ(ending->Line, "the idle monitor went away");
    const int asked = service.Asked;
    watch->Dispatch(false);
    EXPECT_EQ(service.Asked, asked);  // not asked again
}

}  // namespace
