#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vz {

// Outside text (a name from a file, a file name, a value) as a message shows it: in double
// quotes, its first `limit` characters only (then "..."), with control characters, quotes,
// backslashes and bytes that are not UTF-8 escaped (\r, \n, \t, \", \\, \xNN), so that one line
// of a message stays one short line and nothing reaches the terminal as a control.
inline constexpr size_t kQuotedTextLimit = 60;
std::string QuotedText(std::string_view text, size_t limit = kQuotedTextLimit);
// The same for a file's name, which keeps its last characters instead: "...tail/settings.ini".
std::string QuotedPath(std::string_view path, size_t limit = kQuotedTextLimit);

}  // namespace vz
