#pragma once

#include <string>
#include <string_view>

namespace settings {

// Value, section and key names match without regard to case, as the registry matches them.
std::string FoldName(std::string_view name);
bool SameName(std::string_view a, std::string_view b);

}  // namespace settings
