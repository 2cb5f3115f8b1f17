/*
 * Follows a raw command line from its bytes to the chosen run mode. SplitCommandLine drops the
 * program's name and cuts the rest into arguments, with an optional test for double-byte lead
 * bytes. ChooseRunMode then turns the argument list into a mode with its window, or into nothing
 * when the line is refused. ReadWindowHandle, the decimal reader for window numbers, is checked by
 * itself, and the last test runs splitting and choosing together.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace app {
namespace {

using Arguments = std::vector<std::string>;

struct SplitCase {
    const char* raw;
    Arguments shiftJis;    // split with the code page 932 lead-byte test
    Arguments singleByte;  // split without a lead-byte test
};

TEST(SplitCommandLine, FollowsQuotesBackslashesAndLeadBytes) {
    // The program's name ends at its closing quote, so /s may follow without a space. A backslash
    // escapes only a quote: c\\d keeps both of its backslashes. Quotes may open in the middle of
    // an argument, so a"b c"d is one argument, and an unclosed quote runs to the end. In the
    // quoted name with bytes 81 22, the lead-byte split takes 22 as a trail byte; without the test
    // it closes the name, and the later quote opens a new stretch, giving the single argument
    // x.scr /s.
    const SplitCase cases[] = {
        {"", {}, {}},
        {"x.scr", {}, {}},
        {"   x.scr   /s   ", {"/s"}, {"/s"}},
        {"\"C:\\Program Files\\x.scr\" /p 1234", {"/p", "1234"}, {"/p", "1234"}},
        {"\"C:\\a b\\x.scr\"/s", {"/s"}, {"/s"}},
        {"\t\"C:\\unclosed name /s", {}, {}},
        {"C:\\x.scr\t/c:1234\t \t5", {"/c:1234", "5"}, {"/c:1234", "5"}},
        {"x.scr \"/p 1234\"", {"/p 1234"}, {"/p 1234"}},
        {"x.scr a\"b c\"d e", {"ab cd", "e"}, {"ab cd", "e"}},
        {"x.scr \"open to the end  ", {"open to the end  "}, {"open to the end  "}},
        {"x.scr \\\"a\\\"", {"\"a\""}, {"\"a\""}},
        {"x.scr \"say \\\"hi\\\" now\" x", {"say \"hi\" now", "x"}, {"say \"hi\" now", "x"}},
        {"x.scr a\\b c\\\\d \\", {"a\\b", "c\\\\d", "\\"}, {"a\\b", "c\\\\d", "\\"}},
        {"x.scr \"\" b", {"", "b"}, {"", "b"}},
        {"x.scr *.bmp ?", {"*.bmp", "?"}, {"*.bmp", "?"}},
        // Trail byte 0x5C (the katakana so): no escape of the quote that follows.
        {"x.scr \x83\x5C\"a b\"",
         {"\x83\x5C"
          "a b"},
         {"\x83\"a", "b"}},
        // Trail byte 0x22 is no quote; a lead byte at the very end stands alone.
        {"x.scr \x81\x22 b\x81", {"\x81\x22", "b\x81"}, {"\x81 b\x81"}},
        // Lead bytes count in the program's name too, quoted or not.
        {"\"\x81\x22x.scr\" /s", {"/s"}, {"x.scr /s"}},
        {"\x81\x20x.scr /s", {"/s"}, {"x.scr", "/s"}},
    };
    for (const SplitCase& c : cases) {
        // Both splits run on the same raw text, so a row where the two lists differ shows exactly
        // what the lead-byte test changes.
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(SplitCommandLine(c.raw, IsShiftJisLeadByte), c.shiftJis);
        EXPECT_EQ(SplitCommandLine(c.raw, nullptr), c.singleByte);
    }
}

TEST(IsShiftJisLeadByte, CoversTheTwoLeadRanges) {
    // The edges of 0x81-0x9F and 0xE0-0xFC, and the single-byte half-width katakana between.
    const struct {
        unsigned char Byte;
        bool Lead;
    } cases[] = {
        {0x00, false}, {0x5C, false}, {0x7F, false}, {0x80, false}, {0x81, true},
        {0x9F, true},  {0xA0, false}, {0xB1, false}, {0xDF, false}, {0xE0, true},
        {0xFC, true},  {0xFD, false}, {0xFF, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsShiftJisLeadByte(c.Byte), c.Lead) << int{c.Byte};
}

TEST(ReadWindowHandle, ReadsDecimalWithWrapAround) {
    // Reading skips leading blanks, takes at most one sign and stops at the first character that
    // is no digit, so 0x10 gives 0 and +-1 gives 0. Values wrap modulo 2^32 into a signed result:
    // 4294967295 is 2^32 - 1 and gives -1, 2147483648 is 2^31 and gives INT32_MIN, and 4294967296
    // comes round to 0.
    const std::pair<const char*, int32_t> cases[] = {
        {"+42", 42},
        {"42abc", 42},
        {"-42", -42},
        {"abc", 0},
        {"", 0},
        {" \t\n7", 7},
        {"-", 0},
        {"+-1", 0},
        {"0x10", 0},
        {"4294967295", -1},
        {"2147483648", INT32_MIN},
        {"4294967296", 0},
        {"131140", 131140},
        {"00012 34", 12},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ReadWindowHandle(text), expected) << text;
    }
}

// Builds an expected choice; with the defaults, table rows name a window or an owner only where
// the mode carries one.
std::optional<ModeChoice> Mode(TRunMode mode, int32_t window = 0, bool ownerGiven = false) {
    return ModeChoice{mode, window, ownerGiven};
}

TEST(ChooseRunMode, FollowsTheModeTable) {
    // Left empty, which stands for a command line that selects no mode at all.
    const std::optional<ModeChoice> refused;
    // The first argument decides, by the letter after its slash or dash in either case, so /scr is
    // the saver and -P:x the preview. A first argument without such a switch, even an empty one,
    // means configuring. Preview needs exactly one more argument and is refused otherwise, while
    // /a with two more falls back to no owner. A window that is no number still counts as given:
    // /a abc has window 0 with OwnerGiven set, which tells it apart from a bare /a.
    const std::pair<const char*, std::optional<ModeChoice>> cases[] = {
        {"x.scr", Mode(rmConfigure)},
        {"x.scr s", Mode(rmConfigure)},
        {"x.scr s /p", Mode(rmConfigure)},
        {"x.scr \"\" /s", Mode(rmConfigure)},
        {"x.scr /s", Mode(rmSaver)},
        {"x.scr /S", Mode(rmSaver)},
        {"x.scr -s", Mode(rmSaver)},
        {"x.scr /scr", Mode(rmSaver)},
        {"x.scr /s 1234 5", Mode(rmSaver)},
        {"x.scr /c", Mode(rmConfigure)},
        {"x.scr -C", Mode(rmConfigure)},
        {"x.scr /c:1234", Mode(rmConfigure)},
        {"x.scr /", refused},
        {"x.scr -", refused},
        {"x.scr /x", refused},
        {"x.scr -1", refused},
        {"x.scr /p", refused},
        {"x.scr /p 1234 5", refused},
        {"x.scr \"/p 1234\"", refused},
        {"x.scr /p 1234", Mode(rmPreview, 1234)},
        {"x.scr -P:x 1234", Mode(rmPreview, 1234)},
        {"x.scr /p +42", Mode(rmPreview, 42)},
        {"x.scr /p 42abc", Mode(rmPreview, 42)},
        {"x.scr /p -42", Mode(rmPreview, -42)},
        {"x.scr /p abc", Mode(rmPreview, 0)},
        {"x.scr /a", Mode(rmChangePassword)},
        {"x.scr -A", Mode(rmChangePassword)},
        {"x.scr /a 1234", Mode(rmChangePassword, 1234, true)},
        {"x.scr /a abc", Mode(rmChangePassword, 0, true)},
        {"x.scr /a 1234 5", Mode(rmChangePassword)},
    };
    for (const auto& [raw, expected] : cases) {
        SCOPED_TRACE(raw);
        const std::optional<ModeChoice> choice =
            ChooseRunMode(SplitCommandLine(raw, IsShiftJisLeadByte));
        // An assertion that ends the test, since the members below may be read only when both
        // sides hold a value.
        ASSERT_EQ(choice.has_value(), expected.has_value());
        if (expected) {
            EXPECT_EQ(choice->RunMode, expected->RunMode);
            EXPECT_EQ(choice->PreviewWnd, expected->PreviewWnd);
            EXPECT_EQ(choice->OwnerGiven, expected->OwnerGiven);
        }
    }
}

}  // namespace
}  // namespace app
