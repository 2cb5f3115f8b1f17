// One scene per session: which runs take the lock, what it is called, and that a second holder
// is turned away while a file that is no plain file of the user's is never used.
#include "desktop/session_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using desktop::ParseOptions;
using desktop::SessionLock;
using desktop::SessionLockName;

// Slashes and colons become underscores, while dots and dashes stay. For X the screen and a "unix"
// host are dropped, so ":0", ":0.1" and "unix:0" share one lock, and --display goes before the
// environment: "host:3.0" gives "host_3". With --wayland and no name set, "wayland-0" is used.
TEST(SessionLockName, NamesTheDisplayThatEveryOutputOfWouldBeCovered) {
    struct Case {
        std::vector<std::string> Args;
        const char* Wayland;
        const char* X;
        // Empty where the run takes no lock: with no mode asked for, or with a window given, even
        // if --idle is given too.
        std::optional<std::string> Name;
    };
    const Case cases[] = {
        {{"--wayland"}, "wayland-1", ":0", "vedadazeraz-wayland-wayland-1.lock"},
        {{"--wayland", "--idle", "5"}, nullptr, nullptr, "vedadazeraz-wayland-wayland-0.lock"},
        {{"--wayland"},
         "/run/x/../../etc/passwd",
         nullptr,
         "vedadazeraz-wayland-_run_x_.._.._etc_passwd.lock"},
        {{"--root"}, nullptr, ":0", "vedadazeraz-x11-_0.lock"},
        {{"--root"}, nullptr, ":0.1", "vedadazeraz-x11-_0.lock"},
        {{"--root"}, nullptr, "unix:0", "vedadazeraz-x11-_0.lock"},
        {{"--root", "--display", "host:3.0"}, nullptr, ":0", "vedadazeraz-x11-host_3.lock"},
        {{"--idle", "300"}, nullptr, ":7", "vedadazeraz-x11-_7.lock"},
        {{}, nullptr, ":0", std::nullopt},
        {{"--window-id", "0x400008"}, nullptr, ":0", std::nullopt},
        {{"--window-id", "0x400008", "--idle", "3"}, nullptr, ":0", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Args));
        EXPECT_EQ(SessionLockName(ParseOptions(c.Args), c.Wayland, c.X), c.Name);
    }
}

class SessionLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
        char pattern[] = "/tmp/vz-lock-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

TEST_F(SessionLockTest, ASecondHolderIsTurnedAwayUntilTheFirstLetsGo) {
    const std::string folder = folder_.string();
    {
        // The block sets how long the locks live: "first" still holds when "second" tries, and all
        // three are gone before "again" asks for the same file.
        const SessionLock first(folder.c_str(), "a.lock");
        EXPECT_FALSE(first.HeldElsewhere());
        EXPECT_EQ(first.Failure(), "");
        const SessionLock second(folder.c_str(), "a.lock");
        EXPECT_TRUE(second.HeldElsewhere());
        // Being turned away is an answer and not a failure, so no text comes with it.
        EXPECT_EQ(second.Failure(), "");
        // Another file name is another lock, free although "a.lock" is taken.
        const SessionLock other(folder.c_str(), "b.lock");
        EXPECT_FALSE(other.HeldElsewhere());
    }
    const SessionLock again(folder.c_str(), "a.lock");
    EXPECT_FALSE(again.HeldElsewhere());
    EXPECT_EQ(again.Failure(), "");
}

TEST_F(SessionLockTest, WithoutAPlainFileOfItsOwnTheProgramRunsUnguardedAndTouchesNothing) {
    const std::string folder = folder_.string();
    const auto target = folder_ / "target";
    // The content is there to be lost: a lock that opened the file through the link and truncated
    // or wrote it would change "keep", which is read back at the end.
    std::ofstream(target) << "keep";
    std::filesystem::create_symlink(target, folder_ / "link.lock");
    // Nobody has the other end open, so an open that waits for a partner would stop the test.
    ASSERT_EQ(mkfifo((folder_ / "fifo.lock").c_str(), 0600), 0);
    const SessionLock link(folder.c_str(), "link.lock");
    const SessionLock fifo(folder.c_str(), "fifo.lock");
    // The folder does not exist, and its absence must not pass for a lock held by another.
    const SessionLock missing((folder + "/none").c_str(), "a.lock");
    for (const SessionLock* lock : {&link, &fifo, &missing}) {
        // Not held elsewhere but with a reason to tell: callers have to look at both answers, as
        // false alone does not mean that the lock was taken.
        EXPECT_FALSE(lock->HeldElsewhere());
        EXPECT_NE(lock->Failure(), "");
    }
    // Without a runtime folder there is no lock to speak of.
    const SessionLock unset(nullptr, "a.lock");
    // A relative folder counts as none at all, so it gives no failure text either.
    const SessionLock relative("a.lock", "a.lock");
    for (const SessionLock* lock : {&unset, &relative}) {
        EXPECT_FALSE(lock->HeldElsewhere());
        EXPECT_EQ(lock->Failure(), "");
    }
    // Looks in the working directory, where a relative folder would have led.
    EXPECT_FALSE(std::filesystem::exists("a.lock"));
    std::ifstream kept(target);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
}

}  // namespace
