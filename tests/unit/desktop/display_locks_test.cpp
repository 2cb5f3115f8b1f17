// The locks a display's programs share, by name: which runs take the session's lock, and which
// displays are one to the session's and the music's.
#include "desktop/display_locks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using desktop::MusicLockName;
using desktop::ParseOptions;
using desktop::SessionLockName;

// Null stands for a display name that is not given. Name is empty where the run must take no lock
// at all.
struct Case {
    std::vector<std::string> Args;
    const char* Wayland;
    const char* X;
    std::optional<std::string> Name;
};

TEST(SessionLockName, NamesTheDisplayThatEveryOutputOfWouldBeCovered) {
    // A run covers the display with --wayland, --root or --idle, but one given a --window-id takes
    // no lock even with --idle. For X the screen number is cut off and "unix:0" counts as ":0", so
    // ":0.1" and "unix:0" both give "session-x11-:0"; --display goes before the X name passed in.
    // A Wayland name is kept as it stands, slashes included, so the lock's name is not a plain
    // file name.
    const Case cases[] = {
        {{"--wayland"}, "wayland-1", ":0", "session-wayland-wayland-1"},
        {{"--wayland", "--idle", "5"}, nullptr, nullptr, "session-wayland-wayland-0"},
        {{"--wayland"},
         "/run/x/../../etc/passwd",
         nullptr,
         "session-wayland-/run/x/../../etc/passwd"},
        {{"--root"}, nullptr, ":0", "session-x11-:0"},
        {{"--root"}, nullptr, ":0.1", "session-x11-:0"},
        {{"--root"}, nullptr, "unix:0", "session-x11-:0"},
        {{"--root", "--display", "host:3.0"}, nullptr, ":0", "session-x11-host:3"},
        {{"--idle", "300"}, nullptr, ":7", "session-x11-:7"},
        {{}, nullptr, ":0", std::nullopt},
        {{"--window-id", "0x400008"}, nullptr, ":0", std::nullopt},
        {{"--window-id", "0x400008", "--idle", "3"}, nullptr, ":0", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Args));
        EXPECT_EQ(SessionLockName(ParseOptions(c.Args), c.Wayland, c.X), c.Name);
    }
}

// The daemon gives its programs ":0.0"; each monitor's program is one of the same display.
TEST(MusicLockName, OneForEveryScreenOfADisplay) {
    // Unlike the session's lock, the music's has a name for plain runs and for --window-id too:
    // screens ":0.0" and ":0.1" must meet at "music-x11-:0".
    const Case cases[] = {
        {{"--window-id", "0x400008"}, nullptr, ":0.0", "music-x11-:0"},
        {{"--window-id", "0x400009"}, nullptr, ":0.1", "music-x11-:0"},
        {{}, nullptr, "unix:0", "music-x11-:0"},
        {{"--display", "host:3"}, nullptr, ":0", "music-x11-host:3"},
        {{"--wayland"}, "wayland-1", ":0", "music-wayland-wayland-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Args));
        EXPECT_EQ(MusicLockName(ParseOptions(c.Args), c.Wayland, c.X), c.Name);
    }
}

}  // namespace
