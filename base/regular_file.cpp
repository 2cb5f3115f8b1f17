/*
 * Reads a whole file into memory within a size limit, with one ReadFile per platform behind
 * ReadRegularFile. Both versions check the kind and the size before reading, then check the number
 * of bytes that arrived, since the file can change in between. File faults come back as a
 * RegularFile with its fault and reason set and no bytes.
 */
#include "base/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <fstream>
#include <iterator>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vz {
namespace {

RegularFile Refused(RegularFile::Fault fault, std::string reason) {
    return {fault, {}, std::move(reason)};
}

RegularFile TooLarge() { return Refused(RegularFile::Fault::TooLarge, "is too large"); }

#ifdef _WIN32

RegularFile ReadFile(const std::filesystem::path& path, std::uintmax_t largest) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return Refused(RegularFile::Fault::Missing, "does not exist");
    if (fs::is_directory(status)) return Refused(RegularFile::Fault::NotRegular, "is a directory");
    if (!fs::is_regular_file(status)) {
        return Refused(RegularFile::Fault::NotRegular, "is not a regular file");
    }
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) return Refused(RegularFile::Fault::Unreadable, "cannot be read");
    if (size > largest) return TooLarge();
    std::ifstream in(path, std::ios::binary);
    if (!in) return Refused(RegularFile::Fault::Unreadable, "cannot be opened");
    RegularFile file;
    // The extra byte exposes growth in a file exactly at the limit: with largest 100 and size 100,
    // a 101st byte gets it refused as too large.
    file.Bytes.resize(static_cast<size_t>(size) + 1);
    in.read(file.Bytes.data(), static_cast<std::streamsize>(file.Bytes.size()));
    // Reaching the end before the buffer is full sets the eof and fail bits but not bad, so the
    // usual short read passes and gcount tells its length.
    if (in.bad()) return Refused(RegularFile::Fault::Unreadable, "cannot be read");
    file.Bytes.resize(static_cast<size_t>(in.gcount()));
    if (file.Bytes.size() > largest) return TooLarge();
    return file;
}

#else

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode)) return "is a FIFO";
    if (S_ISCHR(mode)) return "is a character device";
    if (S_ISBLK(mode)) return "is a block device";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

// The error number comes in as an argument, so it is taken from errno before building the text can
// change it.
RegularFile Unreadable(const char* what, int error) {
    return Refused(RegularFile::Fault::Unreadable,
                   std::string(what) + " (" + std::strerror(error) + ")");
}

// Closes the descriptor on every way out of ReadFile. Copying is deleted because two owners would
// close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

RegularFile ReadFile(const std::filesystem::path& path, std::uintmax_t largest) {
    // The kind is known before the file is opened, so no device is ever opened; the open itself
    // does not wait (a FIFO put in the file's place meanwhile), and what was opened is checked
    // again.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        // ENOTDIR means that a parent in the path is not a directory, so the file cannot exist
        // either.
        if (errno == ENOENT || errno == ENOTDIR) {
            return Refused(RegularFile::Fault::Missing, "does not exist");
        }
        return Unreadable("cannot be opened", errno);
    }
    if (!S_ISREG(named.st_mode))
        return Refused(RegularFile::Fault::NotRegular, KindOf(named.st_mode));
    if (static_cast<std::uintmax_t>(named.st_size) > largest) return TooLarge();

    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) return Unreadable("cannot be opened", errno);
    struct stat opened {};
    // fstat asks about the open descriptor, so replacing the name on disk can no longer change the
    // answer.
    if (::fstat(fd.Get(), &opened) != 0) return Unreadable("cannot be read", errno);
    if (!S_ISREG(opened.st_mode))
        return Refused(RegularFile::Fault::NotRegular, KindOf(opened.st_mode));
    if (static_cast<std::uintmax_t>(opened.st_size) > largest) return TooLarge();

    // One byte more than allowed tells a file that grew since.
    RegularFile file;
    file.Bytes.resize(static_cast<size_t>(opened.st_size) + 1);
    size_t filled = 0;
    while (true) {
        // A full buffer does not prove the end was reached, so it must grow before the next read:
        // a read of 0 bytes would look like the end of the file.
        if (filled == file.Bytes.size()) {
            if (filled > largest) return TooLarge();
            // Doubles the buffer up to largest + 1: with largest 10000 and 5001 bytes filled,
            // 14098 is cut to 10001. As filled is at most largest here, at least one byte is
            // gained.
            file.Bytes.resize(std::min<std::uintmax_t>(largest + 1, filled * 2 + 4096));
        }
        const ssize_t got =
            ::read(fd.Get(), file.Bytes.data() + filled, file.Bytes.size() - filled);
        // A signal interrupted the read before it delivered data, so repeating it loses nothing.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Unreadable("cannot be read", errno);
        // Only a read of 0 ends the loop; a short read just adds what it got.
        if (got == 0) break;
        filled += static_cast<size_t>(got);
    }
    if (filled > largest) return TooLarge();
    file.Bytes.resize(filled);
    return file;
}

#endif

}  // namespace

RegularFile ReadRegularFile(const std::filesystem::path& path, std::uintmax_t largest) {
    return ReadFile(path, largest);
}

}  // namespace vz
