#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vz {

// Windows only. The program keeps text in UTF-8; the W functions take UTF-16 and the ANSI
// functions the system's code page. `codePage` is a Windows code page (CP_UTF8, CP_ACP, ...).

// Sequences that are not valid in the code page become U+FFFD.
std::wstring Widen(std::string_view text, unsigned codePage = 65001);
// Characters without a counterpart in the code page become its default character.
std::string Narrow(std::wstring_view text, unsigned codePage = 65001);

// Nothing when the text holds a sequence that is not valid in the code page.
std::optional<std::wstring> WidenExactly(std::string_view text, unsigned codePage);
// Nothing when a character has no exact counterpart in the code page.
std::optional<std::string> NarrowExactly(std::wstring_view text, unsigned codePage);

}  // namespace vz
