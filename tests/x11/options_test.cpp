/*
 * Checks how the command line, the window named by the environment and the stored settings file
 * become the values the program runs with. The option tests are mostly tables of cases: arguments
 * are parsed, the overrides are applied to a set of settings, and the result is compared with an
 * expectation built from the defaults. Refused input is checked by the option name the error
 * carries as well as by its text. The file tests share a fixture that gives each test a directory
 * of its own and collects the reports made by the loader, so that silence can be checked as well
 * as messages.
 */
#include "x11/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/exception.h"
#include "settings/settings_table.h"
#include "x11/settings_file.h"

namespace x11 {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;
using settings::SaverSettings;

// Applies the parsed overrides straight to the defaults, with no file between them, so whatever
// differs from the defaults comes from the arguments.
SaverSettings Merged(const Arguments& args) {
    return ApplyOverrides(settings::DefaultSettings(), ParseOptions(args).Overrides);
}

// A row states only its difference from the defaults; a setting that its change does not touch is
// expected to keep its default.
struct SettingsCase {
    Arguments args;
    std::function<void(SaverSettings&)> change;  // from the defaults
};

TEST(ParseOptions, SetsEverySettingOverTheFileOne) {
    // Colours are typed red first but stored with red in the lowest byte, so #123456 becomes
    // 0x00563412. A background choice writes all three of its flags, which is why "fill" followed
    // by "desktop" leaves Fills false. --music sets both the switch and the path, while --no-music
    // clears the switch and keeps the path. A repeated option takes its last value, and the last
    // row shows that options which are not settings change none.
    const SettingsCase cases[] = {
        {{}, [](SaverSettings&) {}},
        {{"--planes", "1"}, [](SaverSettings& s) { s.PNum = 1; }},
        {{"-planes", "30"}, [](SaverSettings& s) { s.PNum = 30; }},
        {{"--clouds", "30"}, [](SaverSettings& s) { s.KNum = 30; }},
        {{"-clouds", "1"}, [](SaverSettings& s) { s.KNum = 1; }},
        {{"--trees", "100"}, [](SaverSettings& s) { s.WNum = 100; }},
        {{"--trees", "1"}, [](SaverSettings& s) { s.WNum = 1; }},
        {{"--speed", "0"}, [](SaverSettings& s) { s.BSpeed = 0; }},
        {{"-speed", "20"}, [](SaverSettings& s) { s.BSpeed = 20; }},
        {{"--background", "fill"},
         [](SaverSettings& s) { s.Desktop = false, s.Fills = true, s.Bitmap = false; }},
        {{"--background", "picture"},
         [](SaverSettings& s) { s.Desktop = false, s.Fills = false, s.Bitmap = true; }},
        {{"--background", "fill", "--background", "desktop"},
         [](SaverSettings& s) { s.Desktop = true, s.Fills = false, s.Bitmap = false; }},
        {{"--fill-color", "#123456"}, [](SaverSettings& s) { s.LBack = 0x00563412; }},
        {{"--fill-color", "#ffFF00"}, [](SaverSettings& s) { s.LBack = 0x0000FFFF; }},
        {{"--picture", "/t/a b.bmp"}, [](SaverSettings& s) { s.LBitmap = "/t/a b.bmp"; }},
        {{"--no-show-clouds"}, [](SaverSettings& s) { s.Kumo = false; }},
        {{"--no-show-clouds", "-show-clouds"}, [](SaverSettings& s) { s.Kumo = true; }},
        {{"--no-show-trees"}, [](SaverSettings& s) { s.Wood = false; }},
        {{"-no-big-plane"}, [](SaverSettings& s) { s.Bigplane = false; }},
        {{"--no-big-plane", "--big-plane"}, [](SaverSettings& s) { s.Bigplane = true; }},
        {{"--music", "/m/tune.mid"},
         [](SaverSettings& s) { s.Music = true, s.LMusic = "/m/tune.mid"; }},
        {{"--music", "a.mid", "--no-music"},
         [](SaverSettings& s) { s.Music = false, s.LMusic = "a.mid"; }},
        {{"--cloud-sheet", "c.bmp", "--tree-sheet", "t.bmp", "--big-plane-sheet", "b.bmp"},
         [](SaverSettings& s) { s.LKumo = "c.bmp", s.LWood = "t.bmp", s.LBplane = "b.bmp"; }},
        {{"--planes", "5", "--planes", "7"}, [](SaverSettings& s) { s.PNum = 7; }},
        {{"-root", "--seed", "12", "--delay", "0", "--frames", "3"}, [](SaverSettings&) {}},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        SaverSettings expected = settings::DefaultSettings();
        c.change(expected);
        const SaverSettings merged = Merged(c.args);
        // Going through the table compares every listed setting, not just the one the row is
        // about, so an option that also disturbs another setting fails here under that setting's
        // name.
        for (const settings::SettingRow& row : settings::SettingsTable()) {
            std::visit(
                [&](auto member) { EXPECT_EQ(merged.*member, expected.*member) << row.Name; },
                row.Member);
        }
    }
}

TEST(ParseOptions, OverridesOnlyWhatItNames) {
    // These values play the part of a loaded file; the three must come through the merge while
    // only WNum is replaced.
    SaverSettings fromFile = settings::DefaultSettings();
    fromFile.PNum = 17;
    fromFile.Music = true;
    fromFile.LMusic = "file.mid";
    const Options options = ParseOptions({"--trees", "4"});
    const SaverSettings merged = ApplyOverrides(fromFile, options.Overrides);
    EXPECT_EQ(merged.PNum, 17);
    EXPECT_EQ(merged.WNum, 4);
    EXPECT_TRUE(merged.Music);
    EXPECT_EQ(merged.LMusic, "file.mid");
    // The lookup ignores case here: "wnum" finds the setting that the file spells WNum. What
    // counts is that an option named the setting, not the value it gave, so --no-music overrides
    // Music too.
    EXPECT_TRUE(Overrides(options, "wnum"));
    EXPECT_FALSE(Overrides(options, "Music"));
    EXPECT_TRUE(Overrides(ParseOptions({"--no-music"}), "Music"));
}

TEST(ParseOptions, ReadsWhereAndWhen) {
    // With no arguments, the delay is 100000 microseconds, a tenth of a second, and the seed is
    // absent rather than zero.
    const Options none = ParseOptions({});
    EXPECT_EQ(none.Where, Target::OwnWindow);
    EXPECT_EQ(none.Width, 1024);
    EXPECT_EQ(none.Height, 768);
    EXPECT_EQ(none.DelayMicroseconds, 100000);
    EXPECT_FALSE(none.Seed.has_value());
    EXPECT_EQ(none.Frames, 0);

    const Options own = ParseOptions(
        {"-geometry", "320x200", "--delay", "20000", "-seed", "1700000000", "--frames", "5"});
    EXPECT_EQ(own.Where, Target::OwnWindow);
    EXPECT_EQ(own.Width, 320);
    EXPECT_EQ(own.Height, 200);
    EXPECT_EQ(own.DelayMicroseconds, 20000);
    EXPECT_EQ(own.Seed, 1700000000);
    EXPECT_EQ(own.Frames, 5);

    EXPECT_EQ(ParseOptions({"-root"}).Where, Target::Root);
    EXPECT_EQ(ParseOptions({"--root"}).Where, Target::Root);
    const Options byId = ParseOptions({"--window-id", "0x400008"});
    EXPECT_EQ(byId.Where, Target::WindowId);
    EXPECT_EQ(byId.WindowId, 0x400008u);
    // The decimal form of 0x400008. A later --root does not erase the id already read; only the id
    // is checked here, not the target.
    EXPECT_EQ(ParseOptions({"-window-id", "4194312", "--root"}).WindowId, 4194312u);
    // With the two the other way round, the later --window-id decides the target.
    EXPECT_EQ(ParseOptions({"--root", "-window-id", "7"}).Where, Target::WindowId);
    EXPECT_TRUE(ParseOptions({"-help"}).Help);
}

// One row of inputs and the expected choice; a null environment means that the variable is not
// set.
struct WindowCase {
    Arguments args;
    const char* environment;
    Target where;
    unsigned long id;
};

// ChooseWindow works on options that are already parsed, so the order of precedence is settled
// there and not in ParseOptions: an explicit id first, then the environment's window, then the
// root or an own window.
TEST(ChooseWindow, TheDaemonsWindowWinsOverTheRootAndLosesToWindowId) {
    const WindowCase cases[] = {
        {{}, nullptr, Target::OwnWindow, 0},
        {{}, "0x400008", Target::WindowId, 0x400008},
        {{"--root"}, nullptr, Target::Root, 0},
        {{"--root"}, "0x400008", Target::WindowId, 0x400008},
        {{"-root"}, "123", Target::WindowId, 123},
        {{"--window-id", "0x20"}, "0x400008", Target::WindowId, 0x20},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Options chosen = ChooseWindow(ParseOptions(c.args), c.environment);
        EXPECT_EQ(chosen.Where, c.where);
        // The id has a meaning only for this target, so for the others it is not compared.
        if (c.where == Target::WindowId) {
            EXPECT_EQ(chosen.WindowId, c.id);
        }
    }
    // A variable that is set but unusable is an error and not the same as an unset one. The last
    // value is 2 to the power 32, one more than 32 bits can hold.
    for (const char* bad : {"", "0", "0x", "window", "12a", "-5", "0x100000000"}) {
        SCOPED_TRACE(bad);
        try {
            // --root offers a usable target, so this also shows that a bad variable is not passed
            // over in favour of the root.
            ChooseWindow(ParseOptions({"--root"}), bad);
            // Reached only when nothing was thrown. ADD_FAILURE records the failure without
            // leaving the test, so the remaining values are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const OptionError& e) {
            EXPECT_EQ(e.Option(), "XSCREENSAVER_WINDOW");
            EXPECT_NE(std::string(e.what()).find("XSCREENSAVER_WINDOW"), std::string::npos);
        }
    }
}

// The option is expected exactly as typed, with one dash or two.
struct BadCase {
    Arguments args;
    const char* option;  // the one the error names
};

TEST(ParseOptions, RefusesBadOptionsAndValuesNamingTheOption) {
    // The numeric limits are tested one step outside the values accepted above: planes and clouds
    // take 1 to 30, trees 1 to 100, speed 0 to 20. Numbers must fill the whole word, so a plus
    // sign, a space or trailing text is refused. Where a switch takes no value, the word after it
    // is read as an option of its own, and the error names that word: "1" after --show-clouds. The
    // last row shows that a good option before a bad one does not save the command line.
    const BadCase cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"-"}, "-"},
        {{"--"}, "--"},
        {{"root"}, "root"},
        {{"---root"}, "---root"},
        {{"--ROOT"}, "--ROOT"},
        {{"--root=1"}, "--root=1"},
        {{"--planes"}, "--planes"},
        {{"--planes", "0"}, "--planes"},
        {{"--planes", "31"}, "--planes"},
        {{"-planes", "ten"}, "-planes"},
        {{"--planes", "+5"}, "--planes"},
        {{"--planes", " 5"}, "--planes"},
        {{"--planes", "5 "}, "--planes"},
        {{"--planes", "99999999999999999999"}, "--planes"},
        {{"--clouds", "0"}, "--clouds"},
        {{"--clouds", "31"}, "--clouds"},
        {{"--trees", "0"}, "--trees"},
        {{"--trees", "101"}, "--trees"},
        {{"--speed", "-1"}, "--speed"},
        {{"--speed", "21"}, "--speed"},
        {{"--background", "tiles"}, "--background"},
        {{"--background", "Fill"}, "--background"},
        {{"--fill-color", "123456"}, "--fill-color"},
        {{"--fill-color", "#12345"}, "--fill-color"},
        {{"--fill-color", "#1234567"}, "--fill-color"},
        {{"--fill-color", "#12345g"}, "--fill-color"},
        {{"--fill-color", "#-12345"}, "--fill-color"},
        {{"--fill-color", "#+12345"}, "--fill-color"},
        {{"--picture", ""}, "--picture"},
        {{"--music"}, "--music"},
        {{"--music", ""}, "--music"},
        {{"--cloud-sheet", ""}, "--cloud-sheet"},
        {{"--show-clouds", "1"}, "1"},
        {{"--no-music", "x.mid"}, "x.mid"},
        {{"--window-id", "0"}, "--window-id"},
        {{"--window-id", "0x"}, "--window-id"},
        {{"--window-id", "0x1g"}, "--window-id"},
        {{"--window-id", "-1"}, "--window-id"},
        {{"--window-id", "0x100000000"}, "--window-id"},
        {{"--geometry", "640"}, "--geometry"},
        {{"--geometry", "0x480"}, "--geometry"},
        {{"--geometry", "640x"}, "--geometry"},
        {{"--geometry", "640x480+0+0"}, "--geometry"},
        {{"--geometry", "16385x100"}, "--geometry"},
        {{"--delay", "-1"}, "--delay"},
        {{"--delay", "10000001"}, "--delay"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "1.5"}, "--seed"},
        {{"--frames", "-1"}, "--frames"},
        {{"--planes", "3", "--nope"}, "--nope"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // Caught by hand rather than with EXPECT_THROW, because the option and the message of the
        // exception are examined too.
        try {
            ParseOptions(c.args);
            ADD_FAILURE() << "accepted";
        } catch (const OptionError& e) {
            EXPECT_EQ(e.Option(), c.option);
            EXPECT_NE(std::string(e.what()).find(c.option), std::string::npos) << e.what();
            // The message has to stay on one line.
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
        }
    }
}

// The first argument is the configuration directory and counts only as an absolute path; otherwise
// .config under the home directory is used. With neither to build on, the result is an empty path.
TEST(SettingsFilePath, FollowsTheBaseDirectoryConvention) {
    EXPECT_EQ(SettingsFilePath("/x/conf", "/home/u"), "/x/conf/vedadazeraz/settings.ini");
    EXPECT_EQ(SettingsFilePath(nullptr, "/home/u"), "/home/u/.config/vedadazeraz/settings.ini");
    EXPECT_EQ(SettingsFilePath("", "/home/u"), "/home/u/.config/vedadazeraz/settings.ini");
    EXPECT_EQ(SettingsFilePath("relative", "/home/u"), "/home/u/.config/vedadazeraz/settings.ini");
    EXPECT_EQ(SettingsFilePath(nullptr, nullptr), fs::path());
    EXPECT_EQ(SettingsFilePath(nullptr, ""), fs::path());
}

// Gives each test an empty place for its settings file and a callback that records reports instead
// of printing them.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time, in one process
        // or several, out of each other's files.
        directory_ = fs::temp_directory_path() /
                     ("vz-x11-settings-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }

    fs::path Write(const std::string& text) {
        const fs::path path = directory_ / "settings.ini";
        // Binary mode keeps the bytes as given, so that they can later be compared with Read. The
        // temporary stream closes at the end of the statement, which puts the text in the file
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Returns the file byte for byte, line ends included; a file that cannot be opened gives an
    // empty string.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path directory_;
    std::vector<std::string> reports_;
    // Captures the fixture itself, so the messages land in the running test's own reports_.
    std::function<void(const std::string&)> report_ = [this](const std::string& m) {
        reports_.push_back(m);
    };
};

// Numbers may be decimal, 0x or $ hexadecimal: 0x10 gives 16 and $FF gives 255. Unlike on the
// command line, 45 planes are not refused, and a value that does not convert costs only its own
// setting, without a report.
TEST_F(SettingsFileTest, ReadsTheStoresTextWithItsConversions) {
    const auto path = Write(
        "[VedadaZeraz]\nPNum=45\nKNum=-3\nBSpeed=0x10\nKumo=0\nLBack=$FF\nWNum=junk\n"
        "LMusic=/m/a b.mid\n");
    const LoadedSettings loaded = LoadSettingsFile(path, report_);
    EXPECT_TRUE(reports_.empty());
    EXPECT_TRUE(loaded.FromFile);
    // Counts are taken as stored; the scene brings them into its tables, as on Windows.
    EXPECT_EQ(loaded.Settings.PNum, 45);
    EXPECT_EQ(loaded.Settings.KNum, -3);
    EXPECT_EQ(loaded.Settings.BSpeed, 16);
    EXPECT_FALSE(loaded.Settings.Kumo);
    EXPECT_EQ(loaded.Settings.LBack, 0xFFu);
    EXPECT_EQ(loaded.Settings.WNum, 30);  // text that does not convert: the default
    EXPECT_EQ(loaded.Settings.LMusic, "/m/a b.mid");
}

// Having no file is an ordinary state, so nothing is reported.
TEST_F(SettingsFileTest, MissingFileGivesTheDefaultsSilently) {
    const LoadedSettings loaded = LoadSettingsFile(directory_ / "none.ini", report_);
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(loaded.Settings.PNum, settings::DefaultSettings().PNum);
    EXPECT_TRUE(loaded.Settings.Desktop);
}

TEST_F(SettingsFileTest, MalformedFileIsToldInOneLineAndLeftAlone) {
    const std::string text = "[VedadaZeraz]\nPNum=5\nthis line is no setting\n";
    const auto path = Write(text);
    const LoadedSettings loaded = LoadSettingsFile(path, report_);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find(path.string()), std::string::npos) << reports_[0];
    EXPECT_NE(reports_[0].find("line 3"), std::string::npos) << reports_[0];
    EXPECT_EQ(reports_[0].find('\n'), std::string::npos);
    EXPECT_FALSE(loaded.FromFile);
    EXPECT_EQ(loaded.Settings.PNum, settings::DefaultSettings().PNum);
    // Loading must not repair or rewrite the file; its bytes are the same afterwards.
    EXPECT_EQ(Read(path), text);
}

// The change is made on disk and seen by loading the file again: Music turns false while the path
// and the other settings stay.
TEST_F(SettingsFileTest, MusicSwitchedOffKeepsEverythingElse) {
    const auto path = Write("[Other]\nA=1\n[VedadaZeraz]\nMusic=1\nLMusic=/m/x.mid\nPNum=7\n");
    SwitchMusicOff(path);
    const LoadedSettings loaded = LoadSettingsFile(path, report_);
    EXPECT_FALSE(loaded.Settings.Music);
    EXPECT_EQ(loaded.Settings.LMusic, "/m/x.mid");
    EXPECT_EQ(loaded.Settings.PNum, 7);
    // Looked up in the raw text, since a section that is not the program's own does not show in
    // the loaded settings.
    EXPECT_NE(Read(path).find("[Other]\nA=1\n"), std::string::npos);
}

// A file that cannot be parsed cannot be rewritten without losing something, so the call throws
// and leaves every byte in place.
TEST_F(SettingsFileTest, MusicIsNotSwitchedOffOverAMalformedFile) {
    const std::string text = "[VedadaZeraz]\nMusic=1\n=broken\n";
    const auto path = Write(text);
    EXPECT_THROW(SwitchMusicOff(path), vz::Exception);
    EXPECT_EQ(Read(path), text);
}

}  // namespace
}  // namespace x11
