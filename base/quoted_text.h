#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vz {

// Outside text (a name from a file, a file name, a value) as a message shows it: in double
// quotes, its first `limit` characters only and no more than 3 bytes a character between the
// quotes (then "..."), with control characters, quotes, backslashes and bytes that are not
// UTF-8 escaped (\r, \n, \t, \", \\, \xNN), so that one line of a message stays one short line
// and nothing reaches the terminal as a control. The byte bound holds for escapes too: a C1
// control is written in 8 bytes, so a text of them stops sooner.
inline constexpr size_t kQuotedTextLimit = 60;
std::string QuotedText(std::string_view text, size_t limit = kQuotedTextLimit);
// The same for a file's name, which keeps its last characters instead: "...tail/settings.ini".
std::string QuotedPath(std::string_view path, size_t limit = kQuotedTextLimit);

// The most bytes QuotedText or QuotedPath give for `limit`: the text between the quotes, the
// quotes and the "...".
constexpr size_t QuotedBytesBound(size_t limit = kQuotedTextLimit) { return 3 * limit + 5; }

// The most bytes of one message line (without its "vedadazeraz: " and line feed): a line holds
// at most two quoted parts beside its own words.
inline constexpr size_t kMessageLineBytes = 512;

}  // namespace vz
