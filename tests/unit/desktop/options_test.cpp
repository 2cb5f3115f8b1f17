/*
 * Checks how the saver's command line, its settings file and its window variable combine into the
 * values a run uses. Words go through ParseOptions, which yields run options, one-line warnings
 * and a set of overrides; ApplyOverrides then lays those overrides over defaults or over settings
 * loaded from a file. Two outcomes for bad input are kept apart: words that cannot be understood
 * and bad window ids throw OptionError, while other unusable values give a warning and a default.
 * The later tests cover colour parsing, the path of the settings file, and loading and rewriting
 * that file in a scratch directory. Usage text and manual page are compared with the settings
 * table, so a changed default has to be changed there too.
 */
#include "desktop/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/exception.h"
#include "base/quoted_text.h"
#include "desktop/settings_file.h"
#include "desktop/x_colour.h"
#include "settings/settings_table.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;
using settings::SaverSettings;

// Runs the two steps a start goes through, parse and then merge, but over the built-in defaults
// instead of a loaded file. Warnings are dropped here, so tests that care about them call
// ParseOptions themselves; an OptionError passes straight through to the test.
SaverSettings Merged(const Arguments& args) {
    return ApplyOverrides(settings::DefaultSettings(), ParseOptions(args).Overrides);
}

// One command line and the edit it should amount to. The edit is applied to a fresh copy of the
// defaults, so a row states only the fields that move and the rest are expected to stay put.
struct SettingsCase {
    Arguments args;
    std::function<void(SaverSettings&)> change;  // from the defaults
};

// Limits are tried at both ends, and rows that repeat an option show that the last one wins.
// Colours are stored with red in the lowest byte: #123456 has red 0x12, green 0x34, blue 0x56 and
// becomes 0x00563412. A path given with --music also turns music on, and a later --no-music clears
// the switch but keeps the path. The cyan row expects no change because that colour is already the
// default, 0x00FFFF00 in stored order. Options about the run, such as --seed, must leave the
// settings alone.
TEST(ParseOptions, SetsEverySettingOverTheFileOne) {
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
        {{"--play-music"}, [](SaverSettings& s) { s.Music = true; }},
        {{"--no-music", "-play-music"}, [](SaverSettings& s) { s.Music = true; }},
        {{"--fill-color", "cyan"}, [](SaverSettings&) {}},
        {{"--cloud-sheet", "c.bmp", "--tree-sheet", "t.bmp", "--big-plane-sheet", "b.bmp"},
         [](SaverSettings& s) { s.LKumo = "c.bmp", s.LWood = "t.bmp", s.LBplane = "b.bmp"; }},
        {{"--planes", "5", "--planes", "7"}, [](SaverSettings& s) { s.PNum = 7; }},
        {{"-root", "--seed", "12", "--delay", "0", "--frames", "3"}, [](SaverSettings&) {}},
    };
    // Compares by walking the settings table instead of the fields a row names, so an option that
    // disturbs a second setting fails as well, and a setting added to the table is covered without
    // touching this loop.
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        SaverSettings expected = settings::DefaultSettings();
        c.change(expected);
        const SaverSettings merged = Merged(c.args);
        for (const settings::SettingRow& row : settings::SettingsTable()) {
            // Member is a variant of pointers to members of different types, so the generic lambda
            // is compiled once per type and picks the matching comparison at run time. The row's
            // name goes into the failure text because the line number is the same for all
            // settings.
            std::visit(
                [&](auto member) { EXPECT_EQ(merged.*member, expected.*member) << row.Name; },
                row.Member);
        }
    }
}

// The pixel scale is stored beside the seventeen: 1..8 chosen, 0 by the display's DPI. A value
// it cannot use is auto, over whatever the file says.
TEST(ParseOptions, SetsThePixelScaleOverTheFileOne) {
    const struct {
        Arguments args;
        int32_t scale;
    } cases[] = {
        {{}, 5},
        {{"--scale", "1"}, 1},
        {{"-scale", "8"}, 8},
        {{"--scale", "auto"}, 0},
        {{"--scale", "3", "--scale", "auto"}, 0},
        {{"--scale", "auto", "--scale", "2"}, 2},
        {{"--scale", "9"}, 0},
    };
    // The file's scale is 5, a value no option row expects, so the three sources stay
    // distinguishable: 5 means the file was kept, 0 means auto, and another number came from the
    // option.
    SaverSettings fromFile = settings::DefaultSettings();
    fromFile.Scale = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Options o = ParseOptions(c.args);
        EXPECT_EQ(ApplyOverrides(fromFile, o.Overrides).Scale, c.scale);
        // The setting counts as overridden as soon as the option is given, even for the unusable
        // 9. That is what lets auto replace the file's 5 instead of leaving it in force. Only the
        // row without arguments expects false.
        EXPECT_EQ(Overrides(o, "Scale"), !c.args.empty());
    }
}

// The file values differ from the defaults (17 planes against 10, music on against off), so a
// merge that started from the defaults instead of the file would be caught.
TEST(ParseOptions, OverridesOnlyWhatItNames) {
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
    // The lookup ignores case: "wnum" finds the setting spelt WNum.
    EXPECT_TRUE(Overrides(options, "wnum"));
    EXPECT_FALSE(Overrides(options, "Music"));
    // Switching music off is an override although off is also the default; without it, a file that
    // turns music on would win over --no-music.
    EXPECT_TRUE(Overrides(ParseOptions({"--no-music"}), "Music"));
}

// First the values of an empty command line, then each option about the window and the timing.
// Seed and IdleSeconds are optionals, so "not given" is different from any number, while Frames
// uses 0 for not given.
TEST(ParseOptions, ReadsWhereAndWhen) {
    const Options none = ParseOptions({});
    EXPECT_EQ(none.Where, Target::OwnWindow);
    EXPECT_EQ(none.Width, 1024);
    EXPECT_EQ(none.Height, 768);
    EXPECT_EQ(none.DelayMicroseconds, 100000);
    EXPECT_FALSE(none.Seed.has_value());
    EXPECT_EQ(none.Frames, 0);
    EXPECT_FALSE(none.IdleSeconds.has_value());
    EXPECT_EQ(ParseOptions({"--wayland", "--idle", "2"}).IdleSeconds, 2);
    EXPECT_EQ(ParseOptions({"-idle", "86400"}).IdleSeconds, 86400);
    // An idle time given without a window moves the target from the program's own window to the
    // root; a window id on the same line still decides the target, as the next line shows.
    EXPECT_EQ(ParseOptions({"--idle", "9"}).Where, Target::Root);
    EXPECT_EQ(ParseOptions({"--window-id", "7", "--idle", "9"}).Where, Target::WindowId);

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
    // A window id beats --root in either order, so this is a ranking and not a case of the last
    // option winning. The two lines try both orders, and 4194312 is the decimal form of the
    // 0x400008 used above.
    EXPECT_EQ(ParseOptions({"-window-id", "4194312", "--root"}).WindowId, 4194312u);
    EXPECT_EQ(ParseOptions({"--root", "-window-id", "7"}).Where, Target::WindowId);
    EXPECT_TRUE(ParseOptions({"-help"}).Help);
    EXPECT_FALSE(ParseOptions({"--root"}).Wayland);
    EXPECT_TRUE(ParseOptions({"-wayland", "--planes", "3"}).Wayland);
}

// A geometry text and what it should leave in the options. An empty place means the text gave no
// offsets, which is different from a placement at 0,0.
struct GeometryCase {
    const char* value;
    int32_t width, height;
    std::optional<Placement> place;
};

// Parts that are left out keep the defaults 1024 and 768, so "x480" changes only the height. A
// minus sign measures from the right or bottom edge: "=800x600-0-5" gives X 0 with FromRight set
// and Y 5 with FromBottom set. The flags are needed because -0 as a plain number could not be told
// from +0. The values 16384 and 32767 are the largest accepted size and offset; one more of either
// is refused in the test of unusable values.
TEST(ParseOptions, ReadsGeometryAsXDoes) {
    const GeometryCase cases[] = {
        {"320x200", 320, 200, std::nullopt},
        {"=320x200", 320, 200, std::nullopt},
        {"320X200", 320, 200, std::nullopt},
        {"640", 640, 768, std::nullopt},
        {"x480", 1024, 480, std::nullopt},
        {"800x600+10+20", 800, 600, Placement{10, 20, false, false}},
        {"=800x600-0-5", 800, 600, Placement{0, 5, true, true}},
        {"+0-32767", 1024, 768, Placement{0, 32767, false, true}},
        {"16384x1-7+3", 16384, 1, Placement{7, 3, true, false}},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.value);
        const Options o = ParseOptions({"-geometry", c.value});
        EXPECT_EQ(o.Width, c.width);
        EXPECT_EQ(o.Height, c.height);
        // Has to be an ASSERT: it ends the test on a mismatch, before the lines below dereference
        // an optional that may be empty.
        ASSERT_EQ(o.Position.has_value(), c.place.has_value());
        if (c.place) {
            EXPECT_EQ(o.Position->X, c.place->X);
            EXPECT_EQ(o.Position->Y, c.place->Y);
            EXPECT_EQ(o.Position->FromRight, c.place->FromRight);
            EXPECT_EQ(o.Position->FromBottom, c.place->FromBottom);
        }
    }
}

// A repeated --display takes the last value, and -no-fps undoes an earlier --fps. An empty Display
// stands for an option that was not given.
TEST(ParseOptions, TakesTheOptionsEveryDisplayProgramTakes) {
    const Options none = ParseOptions({});
    EXPECT_FALSE(none.Fps);
    EXPECT_EQ(none.Display, "");
    EXPECT_FALSE(none.OwnWindowAsked);
    EXPECT_TRUE(ParseOptions({"-fps"}).Fps);
    EXPECT_TRUE(ParseOptions({"--fps"}).Fps);
    EXPECT_FALSE(ParseOptions({"--fps", "-no-fps"}).Fps);
    EXPECT_EQ(ParseOptions({"-display", ":7.0"}).Display, ":7.0");
    EXPECT_EQ(ParseOptions({"--display", "host:1", "--display", ":2"}).Display, ":2");
    // Accepted and without effect: the visual is always the screen's default.
    const Options fixed = ParseOptions(
        {"-install", "--noinstall", "-visual", "TrueColor", "--mono", "-pair", "--visual", "0x21"});
    // Reaching this line already shows that -visual consumed the word after it. Had it not,
    // "TrueColor" would have been a bare word and ParseOptions would have thrown, as it does for
    // the "1" in {"--fps", "1"}.
    EXPECT_EQ(fixed.Where, Target::OwnWindow);
    EXPECT_TRUE(fixed.Overrides.empty());
    EXPECT_FALSE(fixed.Fps);
}

// A command line together with the window variable; a null environment means the variable is
// unset, which differs from an empty text. The id is compared only where the target is WindowId,
// so the 0 in other rows is a filler.
struct WindowCase {
    Arguments args;
    const char* environment;
    Target where;
    unsigned long id;
};

// The ranking is --window-id, then -window, then the variable, then --root. Between -window and
// --root the later one counts: "--root -window" keeps the own window even with the variable set,
// while "-window --root" withdraws the request, so the variable's 0x400008 applies, or the root if
// the variable is unset. An explicit id is not affected by -window on either side of it.
TEST(ChooseWindow, TheDaemonsWindowWinsOverTheRootAndLosesToWindowId) {
    const WindowCase cases[] = {
        {{}, nullptr, Target::OwnWindow, 0},
        {{}, "0x400008", Target::WindowId, 0x400008},
        {{"--root"}, nullptr, Target::Root, 0},
        {{"--root"}, "0x400008", Target::WindowId, 0x400008},
        {{"-root"}, "123", Target::WindowId, 123},
        {{"--window-id", "0x20"}, "0x400008", Target::WindowId, 0x20},
        {{"-window"}, "0x400008", Target::OwnWindow, 0},
        {{"--root", "-window"}, "0x400008", Target::OwnWindow, 0},
        {{"-window", "--root"}, "0x400008", Target::WindowId, 0x400008},
        {{"-window", "--root"}, nullptr, Target::Root, 0},
        {{"-window", "--window-id", "9"}, "0x400008", Target::WindowId, 9},
        {{"--window-id", "9", "-window"}, nullptr, Target::WindowId, 9},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Options chosen = ChooseWindow(ParseOptions(c.args), c.environment);
        EXPECT_EQ(chosen.Where, c.where);
        if (c.where == Target::WindowId) {
            EXPECT_EQ(chosen.WindowId, c.id);
        }
        // The daemon's window, as the program is told: under the daemon, only from the variable.
        const bool fromVariable = c.where == Target::WindowId && c.environment != nullptr &&
                                  c.id == ParseWindowId(c.environment);
        // Since the expectation is worked out by comparing ids, a row must not give --window-id
        // the same number as the variable. With --window-id 0x20 against 0x400008 the flag has to
        // be false, although the variable is set.
        EXPECT_EQ(chosen.DaemonWindow, fromVariable);
    }
    // A variable that is set but unusable is an error and does not fall back to the --root given
    // here. Empty text is refused too, unlike a null pointer. The last value is 2 to the power 32,
    // one past what 32 bits hold. The error carries the variable's name where other errors carry
    // an option.
    for (const char* bad : {"", "0", "0x", "window", "12a", "-5", "0x100000000"}) {
        SCOPED_TRACE(bad);
        try {
            ChooseWindow(ParseOptions({"--root"}), bad);
            ADD_FAILURE() << "accepted";
        } catch (const OptionError& e) {
            EXPECT_EQ(e.Option(), "XSCREENSAVER_WINDOW");
            EXPECT_NE(std::string(e.what()).find("XSCREENSAVER_WINDOW"), std::string::npos);
        }
    }
}

struct BadCase {
    Arguments args;
    const char* option;  // the one the error names
};

// The error names the word as it was typed, dashes included. "--root=1" is therefore reported
// whole, since values are separate words. In {"--show-clouds", "1"} the switch takes no value, so
// the "1" is left over and is the word at fault. The no- prefix works only for switches, which is
// why --no-planes and --no-root are unknown. A good option earlier on the line does not save a bad
// one after it.
TEST(ParseOptions, RefusesUnknownOptionsMissingValuesAndWindowsNamingTheOption) {
    const BadCase cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"-"}, "-"},
        {{"--"}, "--"},
        {{"root"}, "root"},
        {{"---root"}, "---root"},
        {{"--ROOT"}, "--ROOT"},
        {{"--root=1"}, "--root=1"},
        {{"--no-root"}, "--no-root"},
        {{"--no-planes", "3"}, "--no-planes"},
        {{"--planes"}, "--planes"},
        {{"--music"}, "--music"},
        {{"--show-clouds", "1"}, "1"},
        {{"--no-music", "x.mid"}, "x.mid"},
        {{"--fps", "1"}, "1"},
        {{"--display"}, "--display"},
        {{"--visual"}, "--visual"},
        {{"--window-id", "0"}, "--window-id"},
        {{"--window-id", "0x"}, "--window-id"},
        {{"--window-id", "0x1g"}, "--window-id"},
        {{"--window-id", "-1"}, "--window-id"},
        {{"--window-id", "0x100000000"}, "--window-id"},
        {{"--planes", "3", "--nope"}, "--nope"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        try {
            ParseOptions(c.args);
            // Reached only when nothing was thrown. ADD_FAILURE records the failure without
            // throwing, so the loop goes on to the remaining rows.
            ADD_FAILURE() << "accepted";
        } catch (const OptionError& e) {
            EXPECT_EQ(e.Option(), c.option);
            EXPECT_NE(std::string(e.what()).find(c.option), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
        }
    }
}

// Catching the base type shows that a handler for vz::Exception is enough to report a bad command
// line, while the dynamic type still carries the option's name.
TEST(ParseOptions, RefusalsAreTheProgramsOwnErrors) {
    try {
        ParseOptions({"--bogus"});
        ADD_FAILURE() << "accepted";
    } catch (const vz::Exception& e) {
        EXPECT_EQ(e.Message(), "unknown option \"--bogus\"");
        // The pointer cast is tested first because it gives null on a mismatch; the reference cast
        // on the next line would throw std::bad_cast instead of failing with a clear message.
        ASSERT_NE(dynamic_cast<const OptionError*>(&e), nullptr);
        EXPECT_EQ(dynamic_cast<const OptionError&>(e).Option(), "--bogus");
    }
}

// The worst values for every option that quotes its value: each line stays one line within the
// bound, however long the value and whatever it holds.
TEST(ParseOptions, EveryMessageStaysOneBoundedLine) {
    std::string c1, japanese;
    // The first text is 10000 bytes of a two-byte control character, the second 15000 bytes of a
    // three-byte one. Both contain the byte 0x9B, so the check further down has to look for the
    // pair C2 9B: a lone 9B is also a normal part of the Japanese character.
    for (int i = 0; i < 5000; ++i) c1 += "\xC2\x9B", japanese += "\xE6\x9B\xB2";
    const std::string hostile[] = {c1, japanese, std::string(5000, '\xFF'),
                                   std::string(5000, '\n')};
    // These options answer a bad value with a warning and not an exception, which is why the loop
    // below expects exactly one warning from each. The refusing paths are tried separately after
    // it.
    const char* const valued[] = {"--geometry", "--planes", "--background", "--fill-color",
                                  "--delay",    "--seed",   "--frames",     "--speed"};
    // Applied to warnings and exception texts alike. Besides line breaks it rules out the escape
    // byte and the two-byte control character, either of which could drive a terminal that shows
    // the line.
    const auto check = [](const std::string& line) {
        EXPECT_LE(line.size(), vz::kMessageLineBytes) << line;
        EXPECT_EQ(line.find_first_of("\n\r\x1b"), std::string::npos) << line;
        EXPECT_EQ(line.find("\xC2\x9B"), std::string::npos) << line;
    };
    for (const std::string& value : hostile) {
        for (const char* option : valued) {
            const Options o = ParseOptions({option, value});
            ASSERT_EQ(o.Warnings.size(), 1u) << option;
            check(o.Warnings[0]);
        }
        // The three ways a word can end up in a refusal: as the value of --window-id, as an
        // unknown option behind two dashes, and as a bare word.
        for (const Arguments& refused :
             {Arguments{"--window-id", value}, Arguments{"--" + value}, Arguments{value}}) {
            try {
                ParseOptions(refused);
                ADD_FAILURE() << "accepted";
            } catch (const OptionError& e) {
                check(e.what());
            }
        }
        try {
            // c_str() loses nothing here, because none of the hostile texts contains a zero byte.
            ChooseWindow(ParseOptions({"--root"}), value.c_str());
            ADD_FAILURE() << "accepted";
        } catch (const OptionError& e) {
            check(e.what());
        }
    }
}

// Each line of the usage text that sets a setting of the file shows the setting's default.
TEST(Usage, ShowsTheSettingsDefaults) {
    const std::pair<const char*, const char*> counts[] = {{"--planes N", "PNum"},
                                                          {"--clouds N", "KNum"},
                                                          {"--trees N", "WNum"},
                                                          {"--speed N", "BSpeed"}};
    const std::string usage = kUsage;
    for (const auto& [option, setting] : counts) {
        // The two leading blanks and the trailing one tie the match to the start of an option's
        // own line, so a mention inside another description is not taken for it. The ASSERT must
        // come before substr, which throws when the start is npos.
        const size_t at = usage.find("  " + std::string(option) + " ");
        ASSERT_NE(at, std::string::npos) << option;
        const std::string line = usage.substr(at, usage.find('\n', at) - at);
        // The number comes from the table, not from this test: with a default of 10 planes the
        // line has to end in " (10)". Changing the default without the usage text fails here.
        const std::string shown = std::to_string(settings::FindSetting(setting).DefaultNumber);
        EXPECT_TRUE(line.ends_with(" (" + shown + ")")) << line;
    }
    // VZ_VERSION has to be a string literal, since it is joined with its neighbours at compile
    // time.
    EXPECT_TRUE(usage.starts_with("Vedadazeraz " VZ_VERSION "\nusage: vedadazeraz [options]\n"));
}

// The manual page's FILES section describes the settings file from the same table: each setting
// heads an entry that gives its form and its default.
TEST(ManualPage, FilesListsEverySettingWithItsFormAndDefault) {
    std::ifstream in(VZ_MANUAL_PAGE);
    ASSERT_TRUE(in) << VZ_MANUAL_PAGE;
    const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The newline in front makes the match start at the beginning of a line, where the page's
    // section requests stand.
    const size_t files = page.find("\n.SH FILES\n");
    ASSERT_NE(files, std::string::npos);
    // The search for the next section starts one character on, otherwise it would find the FILES
    // heading itself and give an empty section. If FILES is the last section, find returns npos
    // and substr simply runs to the end of the page.
    const std::string section = page.substr(files, page.find("\n.SH ", files + 1) - files);
    for (const settings::SettingRow& row : settings::SettingsTable()) {
        SCOPED_TRACE(row.Name);
        const std::string heading = "\n.B " + std::string(row.Name) + "\n";
        const size_t at = section.find(heading);
        ASSERT_NE(at, std::string::npos);
        const size_t text = at + heading.size();
        // Only the single line after the heading is examined, so form and default must stand on
        // that line in the page's source. Text moved to a second line would not be found.
        const std::string entry = section.substr(text, section.find('\n', text) - text);
        EXPECT_NE(entry.find(": " + std::string(SettingForm(row))), std::string::npos) << entry;
        const std::string value = StoredDefault(row);
        // An empty default is written out as the word "empty", because a blank after "; default"
        // would tell the reader nothing.
        EXPECT_NE(entry.find("; default " + (value.empty() ? "empty" : value)), std::string::npos)
            << entry;
    }
}

// An escape byte in a message appears as the four characters \x1b, so the text can be read and has
// no effect on a terminal. The second half shows that a long value is cut: 501 bytes go in, and
// the whole warning stays below 200.
TEST(ParseOptions, QuotesOutsideTextInItsMessages) {
    try {
        ParseOptions({"--\x1b[2Jbogus"});
        ADD_FAILURE() << "accepted";
    } catch (const OptionError& e) {
        EXPECT_EQ(std::string(e.what()), "unknown option \"--\\x1b[2Jbogus\"");
    }
    const Options o = ParseOptions({"--trees", std::string(500, '7') + "\n"});
    ASSERT_EQ(o.Warnings.size(), 1u);
    EXPECT_EQ(o.Warnings[0].find('\n'), std::string::npos) << o.Warnings[0];
    EXPECT_LT(o.Warnings[0].size(), 200u) << o.Warnings[0];
}

// A value the program cannot use: one line naming the option and the value, and the default
// (the setting's own, not the settings file's) in its place.
TEST(ParseOptions, TellsAnUnusableValueInOneLineAndUsesTheDefault) {
    // Many rows sit one step outside a limit whose last good value is accepted elsewhere: 31
    // planes against 30, 101 trees against 100, speed 21 against 20, idle 86401 against 86400,
    // scale 9 against 8. Others check that the whole word must be a number, with no sign, blank or
    // unit around it. For geometry, offsets come in pairs and a size of zero is refused. Words
    // such as "Fill" and "Auto" fail because they are matched with their case.
    const Arguments cases[] = {
        {"--planes", "0"},
        {"--planes", "31"},
        {"-planes", "ten"},
        {"--planes", "+5"},
        {"--planes", " 5"},
        {"--planes", "5 "},
        {"--planes", "99999999999999999999"},
        {"--clouds", "0"},
        {"--clouds", "31"},
        {"--trees", "0"},
        {"--trees", "101"},
        {"--speed", "-1"},
        {"--speed", "21"},
        {"--background", "tiles"},
        {"--background", "Fill"},
        {"--fill-color", "123456"},
        {"--fill-color", "#12345"},
        {"--fill-color", "#1234567"},
        {"--fill-color", "#12345g"},
        {"--fill-color", "#-12345"},
        {"--fill-color", "no such colour"},
        {"--picture", ""},
        {"--music", ""},
        {"--cloud-sheet", ""},
        {"--tree-sheet", ""},
        {"--big-plane-sheet", ""},
        {"--geometry", ""},
        {"--geometry", "="},
        {"--geometry", "0x480"},
        {"--geometry", "640x"},
        {"--geometry", "640y480"},
        {"--geometry", "640x480+0"},
        {"--geometry", "640x480+0+"},
        {"--geometry", "640x480+-1+0"},
        {"--geometry", "640x480+0+0 "},
        {"--geometry", "640x480+32768+0"},
        {"--geometry", "16385x100"},
        {"--geometry", "=99999999999999999999x1"},
        {"--delay", "-1"},
        {"--delay", "10000001"},
        {"--delay", "fast"},
        {"--seed", "-1"},
        {"--seed", "1.5"},
        {"--frames", "-1"},
        {"--idle", "0"},
        {"--idle", "86401"},
        {"--idle", "5m"},
        {"--scale", "0"},
        {"--scale", "9"},
        {"--scale", "Auto"},
        {"--scale", "2.0"},
        {"--scale", "-2"},
        {"--scale", ""},
    };
    // The file values are chosen to differ from the defaults, so the result tells where it came
    // from. After "--planes 0" the count has to be 10, the default, and neither the file's 17 nor
    // the refused 0.
    SaverSettings fromFile = settings::DefaultSettings();
    fromFile.PNum = 17, fromFile.KNum = 2, fromFile.WNum = 3, fromFile.BSpeed = 9;
    fromFile.Desktop = false, fromFile.Fills = true, fromFile.LBack = 0x123456;
    fromFile.Music = true;
    fromFile.LMusic = fromFile.LBitmap = fromFile.LKumo = fromFile.LWood = fromFile.LBplane = "f";
    for (const Arguments& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        // After a good value of the same option, so that the default is seen to replace it.
        Arguments line = {"--geometry", "300x200+1+2", "--delay", "7",      "--seed",
                          "5",          "--frames",    "9",       "--idle", "4"};
        line.insert(line.end(), args.begin(), args.end());
        const Options o = ParseOptions(line);
        // One warning exactly: the ten good words before the bad pair must not cause any. ASSERT,
        // because the next lines index the list.
        ASSERT_EQ(o.Warnings.size(), 1u);
        EXPECT_NE(o.Warnings[0].find(args[0]), std::string::npos) << o.Warnings[0];
        EXPECT_NE(o.Warnings[0].find(vz::QuotedText(args[1])), std::string::npos) << o.Warnings[0];
        const SaverSettings merged = ApplyOverrides(fromFile, o.Overrides);
        for (const settings::SettingRow& row : settings::SettingsTable()) {
            std::visit(
                [&](auto member) {
                    // Splits the table in two: settings the bad option names must hold their
                    // default, and the others must still hold what the file gave. The same table
                    // walk catches a refused value that resets a setting it has nothing to do
                    // with.
                    if (Overrides(o, row.Name)) {
                        EXPECT_EQ(merged.*member, settings::DefaultSettings().*member) << row.Name;
                    } else {
                        EXPECT_EQ(merged.*member, fromFile.*member) << row.Name;
                    }
                },
                row.Member);
        }
        // Cuts two characters, so a row with a single dash such as "-planes" leaves "lanes". That
        // does no harm because only geometry, delay, seed, frames and idle are compared below;
        // rows for those five must keep both dashes.
        const std::string_view option = std::string_view(args[0]).substr(2);
        const Options defaults;
        EXPECT_EQ(o.Width, option == "geometry" ? defaults.Width : 300);
        // A refused geometry drops the earlier +1+2 along with the size, so a half-valid text such
        // as "640x480+0" does not leave an old position with a new size.
        EXPECT_EQ(o.Position.has_value(), option != "geometry");
        EXPECT_EQ(o.DelayMicroseconds, option == "delay" ? defaults.DelayMicroseconds : 7);
        // The default seed is an empty optional, so a refused seed goes back to "not given" and
        // not to 0.
        EXPECT_EQ(o.Seed, option == "seed" ? defaults.Seed : 5);
        EXPECT_EQ(o.Frames, option == "frames" ? defaults.Frames : 9);
        // Idle is the exception: a refused value gives 300 seconds and not the empty optional of
        // an untouched Options. The user did ask for an idle wait, and that request is kept.
        EXPECT_EQ(o.IdleSeconds, option == "idle" ? 300 : 4);
    }
    // The earlier good 5 is not used as a fallback: the unusable 50 replaces it with the default
    // 10. In the next line an empty path leaves music off, although --music with a path turns it
    // on.
    EXPECT_EQ(Merged({"--planes", "5", "--planes", "50"}).PNum, 10);
    EXPECT_FALSE(Merged({"--music", ""}).Music);
}

// The path is looked up among the picture settings, and the name given depends on whether the
// command line overrode that setting: the option if it did, otherwise the setting with a mention
// of the file. A path that matches no setting gets the neutral "the picture".
TEST(PictureSource, NamesTheOptionOrTheSettingThatGaveThePath) {
    const Options options = ParseOptions({"--tree-sheet", "/t/w.bmp", "--picture", "/t/\x1b.bmp"});
    SaverSettings s = ApplyOverrides(settings::DefaultSettings(), options.Overrides);
    s.LKumo = "/f/k.bmp";  // from the settings file
    EXPECT_EQ(PictureSource(options, s, "/t/w.bmp"), "--tree-sheet \"/t/w.bmp\"");
    EXPECT_EQ(PictureSource(options, s, "/t/\x1b.bmp"), "--picture \"/t/\\x1b.bmp\"");
    EXPECT_EQ(PictureSource(options, s, "/f/k.bmp"), "LKumo \"/f/k.bmp\" of the settings file");
    EXPECT_EQ(PictureSource(options, s, "/other.bmp"), "the picture \"/other.bmp\"");
    // A long path keeps its file name.
    s.LWood = std::string(100, 'd') + "/tree.bmp";
    // The full path has 109 characters, of which the last 60 are kept: 51 of the letter d and the
    // 9 of "/tree.bmp". The dots stand before the opening quote, so they cannot be read as part of
    // the path. The label is still --tree-sheet although LWood was changed after parsing, because
    // the override is recorded per setting and not per path.
    EXPECT_EQ(PictureSource(options, s, s.LWood),
              "--tree-sheet ...\"" + std::string(51, 'd') + "/tree.bmp\"");
}

// Colours here are written 0xRRGGBB, with red highest. This is the reverse of the order in the
// LBack setting.
struct ColourCase {
    const char* text;
    uint32_t rgb;
};

// The two hexadecimal forms treat short numbers differently. After # the digits are the high bits,
// so #369 is 0x306090 and #fff only 0xF0F0F0. After rgb: each part is scaled to its own full
// range, so 3 of 15 becomes 0x33 and f becomes 0xFF, and the parts may differ in length. Longer
// parts are reduced to eight bits: 333 gives 0x33 either way. For rgbi: the parts are fractions,
// and 0.5 of 255, that is 127.5, comes out as 0x80.
TEST(ParseXColour, ReadsTheFormsXReads) {
    const ColourCase cases[] = {
        {"blue", 0x0000FF},
        {"Blue", 0x0000FF},
        {"BLUE", 0x0000FF},
        {"navy blue", 0x000080},
        {"NavyBlue", 0x000080},
        {"light goldenrod", 0xEEDD82},
        {"light goldenrod yellow", 0xFAFAD2},
        // Case and white space do not count: a name the settings program wrapped inside its
        // quotes is still the colour.
        {"LightGoldenrod", 0xEEDD82},
        {"light\t  GOLDENrod", 0xEEDD82},
        {"Light\n\t\t  Goldenrod Yellow", 0xFAFAD2},
        {"blue ", 0x0000FF},
        {" blue", 0x0000FF},
        {"navy  blue", 0x000080},
        {"\vnavy\r\fblue", 0x000080},
        {"gray50", 0x7F7F7F},
        {"grey100", 0xFFFFFF},
        {"#369", 0x306090},
        {"#fff", 0xF0F0F0},
        {"#336699", 0x336699},
        {"#AbCdEf", 0xABCDEF},
        {"#333666999", 0x336699},
        {"#333366669999", 0x336699},
        {"#ffffffffffff", 0xFFFFFF},
        {"rgb:33/66/99", 0x336699},
        {"rgb:3/6/9", 0x336699},
        {"rgb:f/80/0", 0xFF8000},
        {"RGB:333/666/999", 0x336699},
        {"rgb:3333/6666/9999", 0x336699},
        {"rgb:ffff/0/01", 0xFF0001},
        {"rgb:0/0/1", 0x000011},
        {"rgbi:1/0.5/0", 0xFF8000},
        {"rgbi:0/0/1.0", 0x0000FF},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseXColour(c.text), c.rgb);
    }
    // After # the number of digits has to be 3, 6, 9 or 12, which rules out 2, 4 and 14. Blanks
    // are ignored in names only, so "# 123" and "rgb: 1/2/3" fail. Signs and 0x prefixes, which
    // the C library's number functions would accept, are refused, and so are fractions outside 0
    // to 1 and nan. A name made of blanks alone is no name.
    for (const char* bad : {"",
                            "#",
                            "#12",
                            "#1234",
                            "#12345678901234",
                            "#12g",
                            "# 123",
                            "rgb:",
                            "rgb:1/2",
                            "rgb:1/2/3/4",
                            "rgb:12345/0/0",
                            "rgb:/1/2",
                            "rgb:1/2/",
                            "rgb:-1/2/3",
                            "rgb:0x1/2/3",
                            "rgb: 1/2/3",
                            "rgbi:1.5/0/0",
                            "rgbi:-0.1/0/0",
                            "rgbi:nan/0/0",
                            "rgbi:a/0/0",
                            "bleu",
                            " ",
                            "\t\t",
                            "navy-blue",
                            "light\x1bgoldenrod",
                            "0x0000ff"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseXColour(bad).has_value());
    }
    EXPECT_GT(kXColourNameCount, 600u);  // distinct names, each without its blanks
}

// Every name of X's database as it is spelt there, in capitals and with its words apart by a
// run of tabs and spaces, is its own colour there.
TEST(ParseXColour, ReadsEveryNameOfTheDatabaseHoweverItIsSpaced) {
    std::ifstream database(VZ_X_COLOUR_DATABASE);
    ASSERT_TRUE(database) << VZ_X_COLOUR_DATABASE;
    int names = 0;
    for (std::string line; std::getline(database, line);) {
        unsigned red = 0, green = 0, blue = 0;
        int end = 0;
        // The blank before %n skips the space between the numbers and the name, so end is the
        // index where the name starts. %n does not count as a conversion, hence 3 and not 4. Lines
        // without three leading numbers are passed over.
        if (std::sscanf(line.c_str(), " %u %u %u %n", &red, &green, &blue, &end) != 3) continue;
        std::string name = line.substr(static_cast<size_t>(end));
        // Drops trailing blanks. For a name of blanks only, find_last_not_of gives npos, and
        // adding 1 wraps to 0, which erases the whole text.
        name.erase(name.find_last_not_of(" \t") + 1);
        std::string shouted, apart;
        for (const char c : name) {
            // The cast to unsigned char is required: toupper is undefined for a negative char.
            shouted += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            apart += c == ' ' ? std::string("\t  ") : std::string(1, c);
        }
        const uint32_t rgb = red << 16 | green << 8 | blue;
        SCOPED_TRACE(name);
        EXPECT_EQ(ParseXColour(name), rgb);
        EXPECT_EQ(ParseXColour(shouted), rgb);
        EXPECT_EQ(ParseXColour(apart), rgb);
        ++names;
    }
    // Guards against a database that opens but does not parse, in which case the loop would check
    // nothing and still pass. Spellings that differ only in blanks or case are counted separately
    // here, so the number can exceed the count of distinct names.
    EXPECT_GT(names, 700);
}

// Ties the two byte orders together: ParseXColour gives 0x306090 for #369, and the setting stores
// it with red and blue exchanged as 0x00906030. The last line shows that a colour name with a
// blank is taken without a warning.
TEST(ParseOptions, TakesEveryColourFormForTheFill) {
    EXPECT_EQ(Merged({"--fill-color", "blue"}).LBack, 0x00FF0000u);
    EXPECT_EQ(Merged({"--fill-color", "#369"}).LBack, 0x00906030u);
    EXPECT_EQ(Merged({"--fill-color", "rgb:3/6/9"}).LBack, 0x00996633u);
    EXPECT_TRUE(ParseOptions({"--fill-color", "Light Goldenrod"}).Warnings.empty());
}

// The first argument is the configuration directory, the second the home directory. An unset,
// empty or relative configuration directory is passed over in favour of .config under home. With
// no usable home either, the result is an empty path, which stands for "no settings file".
TEST(SettingsFilePath, FollowsTheBaseDirectoryConvention) {
    EXPECT_EQ(SettingsFilePath("/x/conf", "/home/u"), "/x/conf/vedadazeraz/settings.ini");
    EXPECT_EQ(SettingsFilePath(nullptr, "/home/u"), "/home/u/.config/vedadazeraz/settings.ini");
    EXPECT_EQ(SettingsFilePath("", "/home/u"), "/home/u/.config/vedadazeraz/settings.ini");
    EXPECT_EQ(SettingsFilePath("relative", "/home/u"), "/home/u/.config/vedadazeraz/settings.ini");
    EXPECT_EQ(SettingsFilePath(nullptr, nullptr), fs::path());
    EXPECT_EQ(SettingsFilePath(nullptr, ""), fs::path());
}

// The daemon's window in XSCREENSAVER_WINDOW: the command line is the whole of the settings.
TEST(RunSettingsFile, IsNoneWhereTheDaemonNamesItsWindow) {
    const fs::path file = "/x/conf/vedadazeraz/settings.ini";
    // Only a usable window id suppresses the file. Values such as "0", "" and "0x100000000", for
    // which ChooseWindow throws, give the normal path here, so this function leaves the complaint
    // to the other one.
    const struct {
        const char* window;
        fs::path expected;
    } cases[] = {
        {nullptr, file}, {"0x400008", {}}, {"0X40000A", {}}, {"4194312", {}},
        {"", file},      {"0", file},      {"junk", file},   {"0x100000000", file},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window ? c.window : "(unset)");
        EXPECT_EQ(RunSettingsFile(c.window, "/x/conf", "/home/u"), c.expected);
    }
    EXPECT_EQ(RunSettingsFile(nullptr, nullptr, "/home/u"),
              "/home/u/.config/vedadazeraz/settings.ini");
}

// Gives each test its own directory, helpers that write and read settings.ini byte for byte, and a
// report callback that collects the messages of LoadSettingsFile in reports_. The list grows
// across loads within a test, so a test that loads in a loop has to clear it.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep tests that run at the same time in
        // separate processes from sharing, and deleting, each other's files.
        directory_ = fs::temp_directory_path() /
                     ("vz-x11-settings-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }

    fs::path Write(const std::string& text) {
        const fs::path path = directory_ / "settings.ini";
        // Binary mode keeps CR and LF as given. The stream is a temporary, so it is flushed and
        // closed at the end of this statement, before the path is handed to code that reads the
        // file.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path directory_;
    std::vector<std::string> reports_;
    // The lambda holds this, so the callback must not outlive the fixture object.
    std::function<void(const std::string&)> report_ = [this](const std::string& m) {
        reports_.push_back(m);
    };
};

TEST_F(SettingsFileTest, ReadsTheStoresTextWithItsConversions) {
    // Numbers may be hexadecimal with 0x or $ in front, so 0x10 reads as 16 and $FF as 255.
    // PNum=45 and KNum=-3 lie outside what --planes and --clouds accept, yet they are loaded as
    // they stand and without a report.
    const auto path = Write(
        "[VedadaZeraz]\nPNum=45\nKNum=-3\nBSpeed=0x10\nKumo=0\nLBack=$FF\nWNum=junk\n"
        "LMusic=/m/a b.mid\nScale=3\n");
    const LoadedSettings loaded = LoadSettingsFile(path, report_);
    ASSERT_EQ(reports_.size(), 1u);  // for WNum
    EXPECT_NE(reports_[0].find("WNum"), std::string::npos) << reports_[0];
    EXPECT_TRUE(loaded.FromFile);
    // Counts are taken as stored; the scene brings them into its tables, as on Windows.
    EXPECT_EQ(loaded.Settings.PNum, 45);
    EXPECT_EQ(loaded.Settings.KNum, -3);
    EXPECT_EQ(loaded.Settings.BSpeed, 16);
    EXPECT_FALSE(loaded.Settings.Kumo);
    EXPECT_EQ(loaded.Settings.LBack, 0xFFu);
    EXPECT_EQ(loaded.Settings.WNum, 30);  // text that does not convert: the default
    EXPECT_EQ(loaded.Settings.LMusic, "/m/a b.mid");
    EXPECT_EQ(loaded.Settings.Scale, 3);
}

// A stored value that does not convert and the default as the message spells it. Value is a
// std::string because one of the cases contains a zero byte.
struct RefusedCase {
    const char* Name;
    std::string Value;
    const char* Default;
};

// A value the store's conversion refuses: its default, as on Windows, told in one line naming
// the setting, the value and the default; the other settings of the file are read.
TEST_F(SettingsFileTest, TellsEachRefusedValueWithItsDefault) {
    // Colour names and the # form are refused for LBack, although --fill-color takes both. A
    // trailing blank is refused in "3 ", while the next test accepts a leading one. The Kumo value
    // is three bytes long, x, zero and 1; its literal is split because "\01" would be read as one
    // octal escape. The Bigplane literal is split for a similar reason: a 2 straight after \x9B
    // would be taken as another hex digit.
    const RefusedCase cases[] = {
        {"LBack", "red", "16776960"},
        {"LBack", "#ff0000", "16776960"},
        {"LBack", "0x1FFFFFFFF", "16776960"},
        {"PNum", "ten", "10"},
        {"KNum", "99999999999", "10"},
        {"WNum", "30 trees", "30"},
        {"BSpeed", "", "3"},
        {"BSpeed", "3 ", "3"},
        {"Desktop", "yes", "1"},
        {"Music", "on", "0"},
        {"Scale", "two", "0"},
        {"Kumo",
         std::string("x\0"
                     "1",
                     3),
         "1"},
        {"Bigplane",
         "\xC2\x9B"
         "2J",
         "1"},
    };
    for (const RefusedCase& c : cases) {
        // The brackets matter: they make the right side a std::string first, since two plain C
        // strings cannot be added.
        SCOPED_TRACE(c.Name + ("=" + c.Value));
        reports_.clear();
        // A second setting that must not be the one under test. It is written as 7, which is not
        // its default of 10, so the check below shows that the rest of the file was really read.
        const char* const other = std::string_view(c.Name) == "PNum" ? "KNum" : "PNum";
        const auto path =
            Write(std::string("[VedadaZeraz]\n") + other + "=7\n" + c.Name + "=" + c.Value + "\n");
        const LoadedSettings loaded = LoadSettingsFile(path, report_);
        EXPECT_TRUE(loaded.FromFile);
        ASSERT_EQ(reports_.size(), 1u);
        const std::string& line = reports_[0];
        EXPECT_TRUE(line.starts_with("bad value " + vz::QuotedText(c.Value) + " for " + c.Name +
                                     " of the settings file (expected "))
            << line;
        EXPECT_TRUE(line.ends_with(std::string("): the default ") + c.Default + " is used"))
            << line;
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        EXPECT_EQ(std::string_view(other) == "PNum" ? loaded.Settings.PNum : loaded.Settings.KNum,
                  7);
        const SaverSettings defaults = settings::DefaultSettings();
        // Looks the setting up by name to get its typed member, so one line serves the numeric and
        // the boolean cases.
        std::visit([&](auto member) { EXPECT_EQ(loaded.Settings.*member, defaults.*member); },
                   settings::FindSetting(c.Name).Member);
    }
}

TEST_F(SettingsFileTest, StoredFormsAreReadWithoutAWord) {
    // "$1e" is 30, "x20" is 32, and the blank before 12 is skipped. For switches every number
    // except 0 means on, so Fills=2 is true. LBitmap=red raises no report, since a text setting
    // takes what it is given.
    const auto path = Write(
        "[VedadaZeraz]\nLBack=0x000000FF\nPNum= 12\nKNum=$1e\nWNum=x20\nDesktop=0\nFills=2\n"
        "Kumo=-1\nLMusic=\nLBitmap=red\nBSpeed=5\0junk\n");
    const LoadedSettings loaded = LoadSettingsFile(path, report_);
    // The streamed reports_[0] is evaluated only if the check fails, and then the list has an
    // element, so the index is valid.
    EXPECT_TRUE(reports_.empty()) << reports_[0];
    EXPECT_EQ(loaded.Settings.LBack, 0xFFu);
    EXPECT_EQ(loaded.Settings.PNum, 12);
    EXPECT_EQ(loaded.Settings.KNum, 30);
    EXPECT_EQ(loaded.Settings.WNum, 32);
    EXPECT_EQ(loaded.Settings.BSpeed, 5);
    EXPECT_FALSE(loaded.Settings.Desktop);
    EXPECT_TRUE(loaded.Settings.Fills);
    EXPECT_EQ(loaded.Settings.LBitmap, "red");
}

// A file that does not exist is the normal state before anything was saved, so it is not worth a
// message. A file that exists but cannot be parsed is reported, as the next test shows.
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
    EXPECT_NE(reports_[0].find(vz::QuotedPath(path.string())), std::string::npos) << reports_[0];
    EXPECT_NE(reports_[0].find("line 3"), std::string::npos) << reports_[0];
    EXPECT_EQ(reports_[0].find('\n'), std::string::npos);
    EXPECT_FALSE(loaded.FromFile);
    // The good PNum=5 before the broken line is dropped as well: a malformed file is rejected as a
    // whole, so a run does not mix half a file with defaults. FromFile is false to tell the caller
    // so.
    EXPECT_EQ(loaded.Settings.PNum, settings::DefaultSettings().PNum);
    EXPECT_EQ(Read(path), text);
}

// Only the switch is cleared. The path stays in LMusic, so music can be turned on again without
// choosing the file anew, and sections that belong to others survive the rewrite.
TEST_F(SettingsFileTest, MusicSwitchedOffKeepsEverythingElse) {
    const auto path = Write("[Other]\nA=1\n[VedadaZeraz]\nMusic=1\nLMusic=/m/x.mid\nPNum=7\n");
    SwitchMusicOff(path);
    const LoadedSettings loaded = LoadSettingsFile(path, report_);
    EXPECT_FALSE(loaded.Settings.Music);
    EXPECT_EQ(loaded.Settings.LMusic, "/m/x.mid");
    EXPECT_EQ(loaded.Settings.PNum, 7);
    EXPECT_NE(Read(path).find("[Other]\nA=1\n"), std::string::npos);
}

// The file as the user keeps it: comments, blank lines, CRLF endings, other values.
TEST_F(SettingsFileTest, MusicSwitchedOffChangesItsLineOnly) {
    // The line "PNum=5\r\r\n" has one CR too many, so the stored value is "5\r", which is refused
    // and reported. A rewrite that tidied line endings would change that byte and with it what the
    // second load reports.
    const std::string before =
        "; my saver\r\n\r\n[VedadaZeraz]\r\nMusic=1\r\n; quiet at night?\r\nPNum=5\r\r\n"
        "\r\n[Mine]\r\nNote=keep me\r\n";
    const auto path = Write(before);
    const LoadedSettings read = LoadSettingsFile(path, report_);
    SwitchMusicOff(path);
    std::string after = before;
    // Both texts are seven characters long and the first match is the setting itself, so the
    // expected file differs from the original in a single byte.
    after.replace(after.find("Music=1"), 7, "Music=0");
    EXPECT_EQ(Read(path), after);
    const LoadedSettings reread = LoadSettingsFile(path, report_);
    EXPECT_FALSE(reread.Settings.Music);
    EXPECT_EQ(reread.Settings.PNum, read.Settings.PNum);  // "5\r" reads alike both times
    ASSERT_EQ(reports_.size(), 2u);                       // and is told alike
    EXPECT_EQ(reports_[0], reports_[1]);
    EXPECT_NE(reports_[0].find("PNum"), std::string::npos) << reports_[0];
}

// The store's texts are the Windows dialog's Japanese ones; every line of this program is
// English.
TEST_F(SettingsFileTest, AFailedMusicWriteIsToldInEnglish) {
    const std::string text = "[VedadaZeraz]\nMusic=1\n";
    const auto path = Write(text);
    // Puts a directory where the writer wants its new file. It is not empty, so it can neither be
    // opened as a file nor removed by a plain delete, and the write has to fail even when the test
    // runs with full rights.
    fs::create_directories(directory_ / "settings.ini.new" / "in the way");
    try {
        SwitchMusicOff(path);
        ADD_FAILURE() << "wrote past a directory in the way";
    } catch (const vz::Exception& e) {
        EXPECT_NE(e.Message().find("settings.ini.new\" cannot be written"), std::string::npos)
            << e.Message();
        // The loop variable is unsigned on purpose: with a signed char, bytes from 0x80 up would
        // be negative and pass the comparison.
        for (const unsigned char c : e.Message()) EXPECT_LT(c, 0x80) << e.Message();
    }
    // The failed attempt must leave the user's settings as they were, since the new text goes to a
    // separate file first.
    EXPECT_EQ(Read(path), text);
}

// The third line has no name before the equals sign, so the file does not parse. SwitchMusicOff
// throws here, where LoadSettingsFile would report and go on: rewriting a file that was not
// understood could lose what the user wrote in it.
TEST_F(SettingsFileTest, MusicIsNotSwitchedOffOverAMalformedFile) {
    const std::string text = "[VedadaZeraz]\nMusic=1\n=broken\n";
    const auto path = Write(text);
    EXPECT_THROW(SwitchMusicOff(path), vz::Exception);
    EXPECT_EQ(Read(path), text);
}

}  // namespace
}  // namespace desktop
