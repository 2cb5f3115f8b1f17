#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vz {

// The whole content of a file the program reads (settings, pictures, music), which must be a
// regular file of at most `largest` bytes. Anything else (a FIFO, a device, a directory) is
// refused before it is opened for reading, so nothing waits on a writer that never comes or
// reads a device without end; a file too large is refused by its size, unread.
struct RegularFile {
    enum class Fault { None, Missing, NotRegular, TooLarge, Unreadable };
    Fault Problem = Fault::None;
    std::string Bytes;   // the content, when there is no fault
    std::string Reason;  // what is wrong, to follow the file's name: "is a directory", ...
};
RegularFile ReadRegularFile(const std::filesystem::path& path, std::uintmax_t largest);

}  // namespace vz
