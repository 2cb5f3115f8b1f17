// The user's say on showing the desktop, read as XScreenSaver keeps it.
#include "desktop/grab_preference.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace desktop {
namespace {

struct ResourceCase {
    const char* what;
    const char* text;
    // Nothing when the text doesn't set the resource, which is different from False: the next
    // source is then asked.
    std::optional<bool> expected;
};

// In the continued-line case the backslash at the end of "programs:" joins the next line to it, so
// the grabDesktopImages there is part of that value and must not count. The backslash and n inside
// the value are two ordinary characters and end no line.
const ResourceCase kResourceCases[] = {
    {"the user's file", "mode: one\ngrabDesktopImages: False\nlock: False\n", false},
    {"Debian's app-defaults, tab and star", "! comment\n*grabDesktopImages:\tFalse\n", false},
    {"with the class's name", "XScreenSaver.grabDesktopImages: True\n", true},
    {"the resource's class in capitals", "*GrabDesktopImages: on\n", true},
    {"X's other boolean forms", "grabDesktopImages: no\n", false},
    {"the last line wins", "grabDesktopImages: False\ngrabDesktopImages: True\n", true},
    {"CRLF lines and spaces", "  grabDesktopImages :  False  \r\n", false},
    {"commented out", "! grabDesktopImages: False\n# grabDesktopImages: False\n", std::nullopt},
    {"an unreadable value is passed over", "grabDesktopImages: False\ngrabDesktopImages: 2\n",
     false},
    {"another resource of a similar name", "grabDesktopImagesToo: False\n", std::nullopt},
    {"inside a continued line it is part of another value",
     "programs: \\\n  grabDesktopImages: False \\n\\\n  \"x\" y \\n\n", std::nullopt},
    {"no line ending at the end", "grabDesktopImages: False", false},
    {"empty", "", std::nullopt},
};

TEST(GrabPreferenceTest, ResourceTextGivesThePreference) {
    for (const ResourceCase& c : kResourceCases) {
        EXPECT_EQ(GrabDesktopImagesIn(c.text), c.expected) << c.what;
    }
}

struct DpiCase {
    const char* what;
    // A std::string rather than a literal's pointer, since one case holds a NUL byte and another
    // is built with 100000 digits.
    std::string text;
    std::optional<int32_t> expected;
};

// The RESOURCE_MANAGER property comes from whoever holds the display: anything in it gives a
// DPI or nothing.
TEST(GrabPreferenceTest, ResourceTextGivesTheXftDpi) {
    // An unreadable last entry cancels an earlier good one here, while for grabDesktopImages the
    // earlier value stays. In the case with bytes of every kind, the backslash continues its line
    // onto an empty one, and the second line ending closes it, so Xft.dpi starts a line of its own
    // and is read.
    const DpiCase cases[] = {
        {"as xrdb stores it", "Xcursor.size:\t48\nXft.dpi:\t192\nXft.hinting:\t1\n", 192},
        {"a fraction rounded", "Xft.dpi: 143.5\n", 144},
        {"a fraction rounded down", "Xft.dpi: 96.49\n", 96},
        {"loosely bound", "Xft*dpi: 144\n", 144},
        {"the last entry wins", "Xft.dpi: 96\nXft.dpi: 288\n", 288},
        {"an unreadable last entry gives nothing", "Xft.dpi: 192\nXft.dpi: big\n", std::nullopt},
        {"no number", "Xft.dpi:\n", std::nullopt},
        {"a sign", "Xft.dpi: -192\n", std::nullopt},
        {"zero", "Xft.dpi: 0\n", std::nullopt},
        {"more than any screen", "Xft.dpi: 10001\n", std::nullopt},
        {"digits without end", "Xft.dpi: " + std::string(100000, '9') + "\n", std::nullopt},
        {"trailing text", "Xft.dpi: 192 dots\n", std::nullopt},
        {"two points", "Xft.dpi: 19.2.0\n", std::nullopt},
        {"another program's dpi", "Emacs.dpi: 192\n", std::nullopt},
        {"commented out", "!Xft.dpi: 192\n", std::nullopt},
        {"bytes of every kind around it",
         std::string("\0\xff\x01:\n::\\\n\n", 10) + "Xft.dpi: 120\r\n\xfe", 120},
        {"none", "", std::nullopt},
    };
    for (const DpiCase& c : cases) EXPECT_EQ(XftDpiIn(c.text), c.expected) << c.what;
}

TEST(GrabPreferenceTest, TheUsersFileOverTheAppDefaultsOverAllowed) {
    // A silent text stands for a file that is there but doesn't set the resource, none for no
    // file; both must fall through to the next source in the same way.
    const std::optional<std::string> no = "grabDesktopImages: False\n",
                                     yes = "*grabDesktopImages: True\n", silent = "mode: one\n",
                                     none;
    EXPECT_TRUE(GrabDesktopImages(yes, no));
    EXPECT_FALSE(GrabDesktopImages(no, yes));
    EXPECT_FALSE(GrabDesktopImages(silent, no));
    EXPECT_FALSE(GrabDesktopImages(none, no));
    // With no say from either source the answer is to allow.
    EXPECT_TRUE(GrabDesktopImages(silent, silent));
    EXPECT_TRUE(GrabDesktopImages(none, none));
}

// The files from the home named by HOME; anything but a regular file is passed over at once.
TEST(GrabPreferenceTest, FilesAreReadFromTheHomeAndOnlyRegularFiles) {
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("vz-grab-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    const std::string appDefaults = (home / "XScreenSaver").string();
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // it is read below. The app-defaults say False throughout, which tells falling back to them
    // apart from both the user's True and the default.
    std::ofstream(appDefaults) << "*grabDesktopImages:\tFalse\n";
    const std::filesystem::path user = home / ".xscreensaver";

    EXPECT_FALSE(ReadGrabDesktopImages(home.c_str(), appDefaults.c_str()));
    // Without a home there is no user's file to look for, but the app-defaults still count.
    EXPECT_FALSE(ReadGrabDesktopImages(nullptr, appDefaults.c_str()));
    EXPECT_TRUE(ReadGrabDesktopImages(nullptr, (home / "missing").c_str()));
    std::ofstream(user) << "grabDesktopImages: True\n";
    EXPECT_TRUE(ReadGrabDesktopImages(home.c_str(), appDefaults.c_str()));

    std::filesystem::remove(user);
    // Opening a FIFO to read normally blocks until a writer comes, and none does here, so a reader
    // that didn't pass it over could hang the test. The user's file is removed first because
    // mkfifo fails on a name that exists.
    ASSERT_EQ(::mkfifo(user.c_str(), 0600), 0);
    EXPECT_FALSE(ReadGrabDesktopImages(home.c_str(), appDefaults.c_str()));
    std::filesystem::remove(user);
    std::filesystem::create_directory(user);
    EXPECT_FALSE(ReadGrabDesktopImages(home.c_str(), appDefaults.c_str()));
    std::filesystem::remove(user);
    // Larger than any preferences file: passed over rather than read whole.
    std::ofstream(user) << std::string(2 << 20, '!') << "\ngrabDesktopImages: True\n";
    // The 2 MiB of exclamation marks are one comment line, so reading the file whole would find
    // the True after it; False shows that the app-defaults answered instead.
    EXPECT_FALSE(ReadGrabDesktopImages(home.c_str(), appDefaults.c_str()));
    std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace desktop
