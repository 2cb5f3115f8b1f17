#include "desktop/runtime_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/quoted_text.h"

namespace desktop {
namespace {

// Well below NAME_MAX (255) with the prefix, the suffix and the hash.
constexpr size_t kLongestEncodedName = 160;

bool Kept(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

uint64_t Fnv1a(std::string_view text) {
    uint64_t hash = 14695981039346656037u;
    for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211u;
    return hash;
}

// The folder as the XDG base directory rules want it: an absolute path to a folder of this
// user's that no one else may write to. Anything else is no place for a lock others must not
// hold or move.
int OpenRuntimeDir(const char* runtimeDir) {
    if (runtimeDir == nullptr || runtimeDir[0] != '/') return -1;
    const int dir = open(runtimeDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    struct stat about {};
    if (fstat(dir, &about) != 0 || about.st_uid != geteuid() || (about.st_mode & 022) != 0) {
        close(dir);
        return -1;
    }
    return dir;
}

}  // namespace

std::string RuntimeLockFileName(std::string_view name) {
    std::string encoded;
    for (const unsigned char c : name) {
        if (Kept(c)) {
            encoded += static_cast<char>(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "_%02x", c);
            encoded += escape;
        }
    }
    if (encoded.size() > kLongestEncodedName) {
        char hash[18];
        std::snprintf(hash, sizeof hash, "_%016llx", static_cast<unsigned long long>(Fnv1a(name)));
        encoded.resize(kLongestEncodedName);
        encoded += hash;
    }
    return "vedadazeraz-" + encoded + ".lock";
}

RuntimeLock::RuntimeLock(const char* runtimeDir, std::string_view name) {
    // A session without a runtime folder (a relative one is to be ignored) has no lock to speak
    // of.
    if (runtimeDir == nullptr || runtimeDir[0] != '/') return;
    const std::string path = std::string(runtimeDir) + "/" + RuntimeLockFileName(name);
    const int dir = OpenRuntimeDir(runtimeDir);
    if (dir < 0) {
        failure_ = "cannot lock " + vz::QuotedPath(path) +
                   ": the runtime folder is no folder of the user's that only the user may write";
        return;
    }
    // No link followed and no wait on a FIFO someone left there: only a plain file of ours.
    descriptor_ = openat(dir, RuntimeLockFileName(name).c_str(),
                         O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    const int openError = errno;
    close(dir);
    struct stat about {};
    if (descriptor_ < 0 || fstat(descriptor_, &about) != 0 || !S_ISREG(about.st_mode) ||
        about.st_uid != geteuid()) {
        failure_ = "cannot lock " + vz::QuotedPath(path) + ": " +
                   (descriptor_ < 0 ? std::strerror(openError) : "not a plain file of the user's");
        return;
    }
    if (flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
        outcome_ = Outcome::Held;
    } else if (errno == EWOULDBLOCK) {
        outcome_ = Outcome::HeldElsewhere;
    } else {
        failure_ = "cannot lock " + vz::QuotedPath(path) + ": " + std::strerror(errno);
    }
}

RuntimeLock::~RuntimeLock() {
    if (descriptor_ >= 0) close(descriptor_);
}

}  // namespace desktop
