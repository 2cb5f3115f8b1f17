/*
 * The constructor writes a config into a fresh folder, forks, drops root in the child and starts
 * sway there, then polls until the Wayland socket appears. Only then is WAYLAND_DISPLAY set, so
 * clients must connect after construction and finish before the destructor stops the process group
 * and deletes the folder. ProcessCpuSeconds stands apart and reads any process's counters.
 */
#include "sway_server.h"

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace bench {

namespace {

constexpr uid_t kNobody = 65534;

// Does nothing unless run as root, when the child changes user and must still own its files.
void GiveAway(const std::string& path) {
    if (getuid() == 0 && chown(path.c_str(), kNobody, kNobody) != 0) {
        throw std::runtime_error("cannot give " + path + " to uid 65534");
    }
}

}  // namespace

SwayServer::SwayServer(const std::vector<std::pair<int32_t, int32_t>>& sizes) {
    char folder[] = "/tmp/vz-sway-XXXXXX";
    if (mkdtemp(folder) == nullptr) throw std::runtime_error("cannot make a folder for sway");
    directory_ = folder;
    // mkdtemp makes the folder private to its owner; this lets other users read the log.
    chmod(folder, 0755);
    const std::string run = directory_ + "/run", config = directory_ + "/config";
    mkdir(run.c_str(), 0700);
    {
        // The block closes the file, and so flushes it, before the fork. Sizes 1920x1080 and
        // 3840x2160 put HEADLESS-1 at x 0 and HEADLESS-2 at x 1920.
        std::ofstream file(config);
        int32_t x = 0;
        for (size_t i = 0; i < sizes.size(); ++i) {
            file << "output HEADLESS-" << i + 1 << " resolution " << sizes[i].first << 'x'
                 << sizes[i].second << " position " << x << " 0\n";
            x += sizes[i].first;
        }
    }
    for (const std::string& path : {directory_, run, config}) GiveAway(path);

    const std::string outputs = std::to_string(sizes.size());
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("cannot start sway");
    if (pid_ == 0) {
        // A session of its own makes the child a group leader, so the destructor can signal it and
        // its children together.
        setsid();
        if (getuid() == 0) {
            // Groups go first: once the uid is dropped, the process may no longer change them.
            if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                setresuid(kNobody, kNobody, kNobody) != 0) {
                _exit(127);
            }
        }
        const std::string home = "HOME=" + directory_, runtime = "XDG_RUNTIME_DIR=" + run,
                          count = "WLR_HEADLESS_OUTPUTS=" + outputs;
        // A full replacement environment, so none of the caller's display variables reach sway.
        const char* env[] = {"PATH=/usr/bin:/bin",  home.c_str(),
                             runtime.c_str(),       "WLR_BACKENDS=headless",
                             "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                             count.c_str(),         nullptr};
        freopen("/dev/null", "w", stdout);
        freopen((directory_ + "/sway.log").c_str(), "w", stderr);
        execle("/usr/bin/sway", "sway", "-c", config.c_str(), nullptr, env);
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const std::string socket = run + "/wayland-1";
    while (!std::filesystem::exists(socket)) {
        // waitpid gives 0 while the child runs; anything else means it ended early, for example
        // with 127 from a failed exec.
        if (std::chrono::steady_clock::now() > deadline || waitpid(pid_, nullptr, WNOHANG) != 0) {
            throw std::runtime_error("sway did not start; see " + directory_ + "/sway.log");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
}

SwayServer::~SwayServer() {
    if (pid_ > 0) {
        kill(-pid_, SIGTERM);
        // Up to 500 * 20 ms = 10 s to end by itself; the SIGKILL then takes whatever is left of
        // the group.
        for (int i = 0; i < 500 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    unsetenv("WAYLAND_DISPLAY");
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

double ProcessCpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name in parentheses may itself hold spaces or brackets, so counting starts after
    // the last one, at field 3. Fields 14 and 15 are user and system ticks: 250 and 50 at 100 per
    // second give 3.0.
    const size_t end = text.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stod(field);
        if (i == 15) system = std::stod(field);
    }
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace bench
