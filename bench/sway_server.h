#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// A private headless sway (pixman rendering, no input devices) with outputs of the given sizes,
// side by side, in a temporary folder of its own; WAYLAND_DISPLAY names it for this process
// while it runs. sway refuses to run as root, so as root it runs as uid 65534 (whose socket
// root may still use). Throws std::runtime_error when it does not start within 30 s.
class SwayServer {
public:
    explicit SwayServer(const std::vector<std::pair<int32_t, int32_t>>& sizes);
    ~SwayServer();
    SwayServer(const SwayServer&) = delete;
    SwayServer& operator=(const SwayServer&) = delete;

    pid_t Pid() const { return pid_; }

private:
    std::string directory_;
    pid_t pid_ = -1;
};

// CPU seconds a process has used so far (user and system), from /proc; -1 when it is gone.
double ProcessCpuSeconds(pid_t pid);

}  // namespace bench
