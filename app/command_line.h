#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The run mode the command line asks for; the numbers are part of the program's contract.
enum TRunMode { rmPreview = 0, rmConfigure = 1, rmSaver = 2, rmChangePassword = 3 };

// Tells whether a byte opens a double-byte character in the code page of the command line.
using LeadByteTest = bool (*)(unsigned char byte);

// The lead-byte test of code page 932 (Shift-JIS), for use where no system test exists.
bool IsShiftJisLeadByte(unsigned char byte);

// Splits a raw command line (as the system hands it over) into its arguments, the program's
// own name skipped. Blanks and tabs separate arguments; double quotes group and are dropped;
// a backslash directly before a double quote stands for a literal quote; a lead byte (as
// `isLeadByte` says; none when null) takes the next byte with it, whatever that byte is.
std::vector<std::string> SplitCommandLine(std::string_view raw, LeadByteTest isLeadByte);

// Reads a window handle written as a decimal number: leading white space, one optional sign,
// digits up to the first other character, wrapping in 32 bits. No digits give 0.
int32_t ReadWindowHandle(std::string_view text);

// What the command line asks for. `PreviewWnd` is the window named on the command line: the
// preview host in rmPreview, the owner in rmChangePassword when `OwnerGiven`; 0 otherwise.
// In rmChangePassword without `OwnerGiven` the foreground window is the owner.
struct ModeChoice {
    TRunMode RunMode = rmConfigure;
    int32_t PreviewWnd = 0;
    bool OwnerGiven = false;

    bool operator==(const ModeChoice&) const = default;
};

// Chooses the run mode from the arguments after the program's name; nothing when the
// command line is refused (the program then ends with -1, showing nothing).
std::optional<ModeChoice> ChooseRunMode(const std::vector<std::string>& arguments);

}  // namespace app
