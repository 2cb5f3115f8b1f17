/*
 * Checks the quoted one-line forms that QuotedText and QuotedPath give. One table pairs short
 * texts with their exact expected form, plain tests check where shortening cuts, and a second
 * table of long texts checks limits that hold for both functions. A shortened text loses its end
 * and has its dots after the closing quote; a shortened path loses its start and has them before
 * the opening one.
 */
#include "base/quoted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct QuotingCase {
    const char* Name;
    // A std::string, so that a case can hold a NUL byte.
    std::string Text;
    std::string Shown;
};

// Bytes that don't form valid UTF-8 show as hex one by one: \xC3 needs a continuation byte but a
// bracket follows, so \xC3 is escaped and the bracket kept. The C1 text is split in two literals
// because \x9B followed by 1 would be read as one longer hex escape.
const QuotingCase kQuotingCases[] = {
    {"PlainTextInQuotes", "PNum", "\"PNum\""},
    {"EmptyText", "", "\"\""},
    {"TrailingSpaceVisible", "a ", "\"a \""},
    {"LineEndingsAndTab", "a\rb\nc\td", "\"a\\rb\\nc\\td\""},
    {"OtherControlsAsHex", std::string("\x1b[2J\0\x7f", 6), "\"\\x1b[2J\\x00\\x7f\""},
    {"QuoteAndBackslashEscaped", "say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
    {"Utf8Kept", "\xE6\x9B\xB2.mid", "\"\xE6\x9B\xB2.mid\""},
    {"C1ControlEscaped",
     "a\xC2\x9B"
     "1m",
     "\"a\\xc2\\x9b1m\""},
    {"BytesNotUtf8AsHex", "\xFF\xC3(\xE6\x9B", "\"\\xff\\xc3(\\xe6\\x9b\""},
    {"OverlongAndSurrogateAsHex", "\xC0\xAF\xED\xA0\x80", "\"\\xc0\\xaf\\xed\\xa0\\x80\""},
};

class QuotedTextTest : public testing::TestWithParam<QuotingCase> {};

TEST_P(QuotedTextTest, ShowsTheTextSafely) {
    EXPECT_EQ(vz::QuotedText(GetParam().Text), GetParam().Shown);
}

// The prefix makes this suite Cases/QuotedTextTest, apart from the plain tests of QuotedTextTest,
// which have another fixture class. The case names become test names, so they must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, QuotedTextTest, testing::ValuesIn(kQuotingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(QuotedTextTest, LongTextShortenedToItsFirstSixtyCharacters) {
    EXPECT_EQ(vz::QuotedText(std::string(60, 'x')), '"' + std::string(60, 'x') + '"');
    EXPECT_EQ(vz::QuotedText(std::string(61, 'x')), '"' + std::string(60, 'x') + "\"...");
    // An 8 MiB name stays a short line.
    EXPECT_LT(vz::QuotedText(std::string(8 << 20, '\r')).size(), 200u);
}

TEST(QuotedTextTest, ShorteningCountsCharactersNotBytes) {
    std::string japanese;
    for (int i = 0; i < 61; ++i) japanese += "\xE6\x9B\xB2";
    // 61 characters of three bytes are 183 bytes; the first sixty end at byte 180.
    const std::string firstSixty = japanese.substr(0, 180);
    EXPECT_EQ(vz::QuotedText(japanese), "\"" + firstSixty + "\"...");
    EXPECT_EQ(vz::QuotedText("abcdef", 3), "\"abc\"...");
}

TEST(QuotedTextTest, PathsKeepTheirLastCharacters) {
    const std::string name = "/settings.ini";
    const std::string folder(100, 'd');
    EXPECT_EQ(vz::QuotedPath("/tmp/a\rb.ini"), "\"/tmp/a\\rb.ini\"");
    // Of 113 characters the last 60 stay: 13 of the name and 47 of the folder.
    EXPECT_EQ(vz::QuotedPath(folder + name),
              "...\"" + folder.substr(0, 60 - name.size()) + name + "\"");
    EXPECT_EQ(vz::QuotedPath(std::string(60, 'p')), "\"" + std::string(60, 'p') + "\"");
    // Three characters, yet the first is dropped: shown, they would take 3 + 3 + 4 = 10 bytes,
    // more than three bytes for each of the 3 characters allowed.
    EXPECT_EQ(vz::QuotedPath("\xE6\x9B\xB2\xE6\x9B\xB2\xFF", 3), "...\"\xE6\x9B\xB2\\xff\"");
    EXPECT_LT(vz::QuotedPath(std::string(8 << 20, '\n')).size(), 250u);
}

// Whatever a text holds, its quoted form is one line within the bound, ends on a whole escape
// and shows as much of the text's start (or, for a path, its end) as fits.
struct HostileCase {
    const char* Name;
    std::string Text;
    std::string ShownStart;  // what the quoted text begins with after its quote
};

std::string Repeated(std::string_view piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// The repeat counts follow from 180 bytes of shown text: 60 characters of three bytes, 45 of four,
// or 22 C1 controls of eight (176, where one more would make 184).
const HostileCase kHostileCases[] = {
    {"FiveThousandC1Controls", Repeated("\xC2\x9B", 5000), Repeated("\\xc2\\x9b", 22)},
    {"FiveThousandEscapes", std::string(5000, '\x1b'), Repeated("\\x1b", 45)},
    {"LongUtf8OfFourBytes", Repeated("\xF0\x9F\x9B\xA9", 5000), Repeated("\xF0\x9F\x9B\xA9", 45)},
    {"LongJapanese", Repeated("\xE6\x9B\xB2", 5000), Repeated("\xE6\x9B\xB2", 60)},
    {"InvalidUtf8", Repeated("\xFF\xC3(\xED\xA0\x80", 1000), "\\xff\\xc3(\\xed\\xa0\\x80"},
    {"MixedWithLineBreaks", Repeated("a\n\xC2\x85\r\xE2\x80\xA8", 2000),
     "a\\n\\xc2\\x85\\r\xE2\x80\xA8"},
};

class QuotedTextBoundTest : public testing::TestWithParam<HostileCase> {};

TEST_P(QuotedTextBoundTest, StaysOneBoundedLine) {
    const HostileCase& c = GetParam();
    for (const std::string& shown : {vz::QuotedText(c.Text), vz::QuotedPath(c.Text)}) {
        SCOPED_TRACE(shown);
        EXPECT_LE(shown.size(), vz::QuotedBytesBound());
        EXPECT_EQ(shown.find_first_of("\n\r\x1b"), std::string::npos);
        EXPECT_EQ(shown.find("\xC2\x85"), std::string::npos);  // NEL, a C1 line break
        EXPECT_TRUE(shown.ends_with("\"...") || shown.ends_with('"'));
        EXPECT_EQ(shown.find("\\x\""), std::string::npos);  // no escape cut short
    }
    const std::string text = vz::QuotedText(c.Text);
    EXPECT_TRUE(text.starts_with("\"" + c.ShownStart)) << text;
    EXPECT_TRUE(text.ends_with("\"..."));
    EXPECT_GE(text.size(), vz::QuotedBytesBound() - 8);  // all the room used but an escape's
}

INSTANTIATE_TEST_SUITE_P(Cases, QuotedTextBoundTest, testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
