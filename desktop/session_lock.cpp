#include "desktop/session_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/quoted_text.h"

namespace desktop {
namespace {

constexpr size_t kLongestName = 120;

std::string Reduced(std::string_view name) {
    std::string reduced;
    for (const char c : name.substr(0, kLongestName)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        reduced += plain ? c : '_';
    }
    return reduced;
}

// ":0", ":0.0", "unix:0" and "unix:0.1" are one display: the screen and the local host's
// spelling are left out.
std::string XDisplayKey(std::string_view name) {
    const size_t colon = name.rfind(':');
    if (colon == std::string_view::npos) return std::string(name);
    std::string_view host = name.substr(0, colon), number = name.substr(colon + 1);
    if (host == "unix") host = {};
    number = number.substr(0, number.find('.'));
    return std::string(host) + ":" + std::string(number);
}

}  // namespace

std::optional<std::string> SessionLockName(const Options& options, const char* waylandDisplay,
                                           const char* xDisplay) {
    if (options.Where == Target::WindowId) return std::nullopt;
    if (options.Wayland) {
        const std::string_view name =
            waylandDisplay != nullptr && *waylandDisplay != '\0' ? waylandDisplay : "wayland-0";
        return "vedadazeraz-wayland-" + Reduced(name) + ".lock";
    }
    if (options.Where != Target::Root && !options.IdleSeconds) return std::nullopt;
    const std::string_view name = !options.Display.empty() ? std::string_view(options.Display)
                                  : xDisplay != nullptr    ? std::string_view(xDisplay)
                                                           : std::string_view();
    return "vedadazeraz-x11-" + Reduced(XDisplayKey(name)) + ".lock";
}

// flock, not a file's existence: a program that died leaves no stale lock behind.
SessionLock::SessionLock(const char* folder, const std::string& name) {
    // A session without a runtime folder (a relative one is to be ignored) has nowhere to keep
    // the lock that only its user can reach: the program runs unguarded, without a word.
    if (folder == nullptr || *folder != '/') return;
    const std::string path = std::string(folder) + "/" + name;
    descriptor_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    struct stat status {};
    if (descriptor_ < 0 || fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != geteuid()) {
        failure_ = "cannot lock " + vz::QuotedPath(path) + ": " +
                   (descriptor_ < 0 ? std::strerror(errno) : "not a plain file of the user's") +
                   "; more than one scene may run";
        if (descriptor_ >= 0) close(descriptor_);
        descriptor_ = -1;
        return;
    }
    if (flock(descriptor_, LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EWOULDBLOCK) {
        heldElsewhere_ = true;
    } else {
        failure_ = "cannot lock " + vz::QuotedPath(path) + ": " + std::strerror(errno);
    }
    close(descriptor_);
    descriptor_ = -1;
}

SessionLock::~SessionLock() {
    if (descriptor_ >= 0) close(descriptor_);
}

}  // namespace desktop
