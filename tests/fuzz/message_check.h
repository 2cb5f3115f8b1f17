#pragma once

#include <string_view>

#include "base/quoted_text.h"
#include "fuzz_check.h"

// A line the program says: one line within the bound, with nothing a terminal would take for a
// control (no C0 control but none at all, no escape, no C1 control in its UTF-8 form).
inline void CheckMessageLine(std::string_view line, size_t bound = vz::kMessageLineBytes) {
    VZ_FUZZ_CHECK(!line.empty() && line.size() <= bound);
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(line[i]);
        VZ_FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
        VZ_FUZZ_CHECK(!(byte == 0xC2 && i + 1 < line.size() &&
                        static_cast<unsigned char>(line[i + 1]) < 0xA0));
    }
}
