// Any bytes as the raw command line, split with and without double-byte lead bytes, then the
// run mode chosen from the arguments.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    for (app::LeadByteTest leadBytes : {app::LeadByteTest{nullptr}, &app::IsShiftJisLeadByte}) {
        const std::vector<std::string> arguments = app::SplitCommandLine(raw, leadBytes);
        // Arguments are made of the line's own bytes, quotes dropped: never more of them.
        size_t total = 0;
        for (const std::string& argument : arguments) total += argument.size();
        VZ_FUZZ_CHECK(total <= size);
        if (const auto choice = app::ChooseRunMode(arguments)) {
            VZ_FUZZ_CHECK(choice->RunMode >= app::rmPreview &&
                          choice->RunMode <= app::rmChangePassword);
            VZ_FUZZ_CHECK(!choice->OwnerGiven || choice->RunMode == app::rmChangePassword);
        }
    }
    app::ReadWindowHandle(raw);
    return 0;
}
