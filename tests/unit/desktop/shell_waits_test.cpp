// The waits of the program shell: a bounded call on a thread of its own, and the music started
// beside the scene.
#include <gtest/gtest.h>
#include <poll.h>

#include <future>
#include <stdexcept>
#include <string>

#include "base/exception.h"
#include "desktop/bounded_wait.h"
#include "desktop/music_start.h"

namespace {

using namespace std::chrono_literals;

TEST(WithinBound, GivesWhatTheWorkGaveOrThrew) {
    EXPECT_EQ(desktop::WithinBound(60s, "late", [] { return 7; }), 7);
    EXPECT_EQ(desktop::WithinBound(60s, "late", [] { return std::string("read"); }), "read");
    try {
        desktop::WithinBound(60s, "late", []() -> int { throw vz::Exception("no such file"); });
        FAIL() << "nothing thrown";
    } catch (const vz::Exception& e) {
        EXPECT_STREQ(e.what(), "no such file");
    }
}

TEST(WithinBound, GivesUpOnAWorkThatNeverEndsAndLeavesItToItself) {
    auto release = std::make_shared<std::promise<void>>();
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> done = finished->get_future();
    try {
        desktop::WithinBound(50ms, "the display :9 does not answer", [release, finished] {
            release->get_future().wait();
            finished->set_value();
            return 0;
        });
        FAIL() << "nothing thrown";
    } catch (const vz::Exception& e) {
        EXPECT_STREQ(e.what(), "the display :9 does not answer");
    }
    // The work goes on after the caller has given up on it, with what it holds still valid.
    EXPECT_EQ(done.wait_for(0s), std::future_status::timeout);
    release->set_value();
    EXPECT_EQ(done.wait_for(60s), std::future_status::ready);
}

TEST(MusicStart, TellsAFailureThroughItsDescriptor) {
    desktop::MusicStart music("/nonexistent/piece.mid");
    pollfd watched{music.Descriptor(), POLLIN, 0};
    ASSERT_EQ(poll(&watched, 1, 60'000), 1);
    const std::optional<std::string> failure = music.TakeOutcome();
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("piece.mid"), std::string::npos) << *failure;
    EXPECT_NE(failure->find("no such file"), std::string::npos) << *failure;
    // Taken once: the descriptor is drained and there is nothing more to tell.
    EXPECT_EQ(poll(&watched, 1, 0), 0);
    EXPECT_FALSE(music.TakeOutcome().has_value());
}

}  // namespace
