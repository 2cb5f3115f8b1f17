/*
 * Starts a private virtual X server and programs to run against it, then looks at what they draw.
 * The server is spawned first and reports its display number through a pipe; the test opens its
 * own connection to that display, while a program gets its surroundings through the environment
 * handed to it. Waiting is done by polling, both for a program's exit and for conditions a test
 * supplies. Screenshots are stored row by row, the order the comparison relies on to turn an index
 * back into a position.
 */
#include "xvfb_bench.h"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "gfx/memory_canvas.h"

extern char** environ;

namespace x11::testing {
namespace {

using namespace std::chrono_literals;

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// the spawn has returned. The null at the end is how the spawned program finds the end of its
// list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

bool InPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

}  // namespace

bool HaveXvfb() { return InPath("Xvfb"); }

// A skip is allowed when CI is unset, empty, "0" or "false"; with "true" or "1" it is not.
bool MaySkipWithoutXvfb() {
    const char* ci = std::getenv("CI");
    const std::string value = ci != nullptr ? ci : "";
    return value.empty() || value == "0" || value == "false";
}

// Xvfb picks a free display itself and writes its number to the pipe once it listens.
Xvfb::Xvfb(int width, int height, int depth, const std::vector<std::string>& extra) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy at descriptor 3 stays open across the exec, while the pipe's own descriptors close
    // there. The number must match the one after -displayfd.
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {
        "Xvfb",
        "-displayfd",
        "3",
        "-screen",
        "0",
        std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth),
        "-nolisten",
        "tcp",
        "-noreset"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto argv = Pointers(args);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        pid_ = -1;
        throw std::runtime_error("cannot start Xvfb");
    }
    std::string number;
    pollfd fd{pipe[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // Waiting in slices of 200 ms lets the loop look at its deadline again even when the
        // server writes nothing.
        if (::poll(&fd, 1, 200) <= 0) continue;
        char c = 0;
        // The parent's write end is closed by now, so a server that exits early gives end of file
        // here and the wait ends before the 30 seconds are up.
        if (::read(pipe[0], &c, 1) != 1) break;
        number += c;
    }
    ::close(pipe[0]);
    if (number.find('\n') == std::string::npos) {
        throw std::runtime_error("Xvfb did not say which display it took");
    }
    // The number ends at the line feed: "5\n" becomes ":5".
    name_ = std::string(":").append(number, 0, number.find('\n'));
    display_ = XOpenDisplay(name_.c_str());
    if (display_ == nullptr) throw std::runtime_error("cannot open Xvfb's display " + name_);
}

Xvfb::~Xvfb() { Stop(); }

// The test's own connection goes first, so that only the program sees the server go.
void Xvfb::Stop() {
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // With the pid cleared, a second call, such as the destructor's after an explicit stop,
    // signals nothing.
    pid_ = -1;
}

// The first argument must be a path, as PATH is not searched, and the environment given replaces
// the test's own entirely.
Program::Program(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                 const std::filesystem::path& stderrFile)
    : stderrFile_(stderrFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> argTexts = args, envTexts = environment;
    auto argv = Pointers(argTexts);
    auto envp = Pointers(envTexts);
    const int spawned =
        posix_spawn(&pid_, argTexts[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + args[0]);
    }
}

Program::~Program() {
    // A stored status means the process was already reaped, and its pid may since belong to
    // another one.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// The result is the raw wait status, so exit code 3 comes back as 768 and needs WEXITSTATUS; it is
// empty when time runs out.
std::optional<int> Program::WaitForExit(std::chrono::milliseconds timeout) {
    WaitFor([this] { return !Running(); }, timeout);
    return status_;
}

bool Program::Running() {
    if (status_) return false;
    int status = 0;
    // A child can be reaped only once, so the status is kept for later calls.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return !status_;
}

std::string Program::Stderr() const {
    std::ifstream in(stderrFile_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Ask while the program runs: after its exit the line is gone and the result is 0. "VmHWM: 5120
// kB" gives 5120.
int64_t Program::PeakMemoryKiB() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("VmHWM:")) return std::stoll(line.substr(6));
    }
    return 0;
}

// Only direct children of the root are searched, and the instance name is compared, not the class.
Window FindWindowOfClass(Display* display, const std::string& name) {
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && found == None; ++i) {
            XClassHint hint{};
            if (XGetClassHint(display, children[i], &hint)) {
                if (hint.res_name != nullptr && name == hint.res_name) found = children[i];
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
        }
        if (children != nullptr) XFree(children);
    }
    return found;
}

Window MakeWindow(Display* display, int width, int height) {
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
    XMapWindow(display, window);
    // Waits until the server has handled the requests, so the window exists for other clients too.
    XSync(display, False);
    return window;
}

gfx::Image Screenshot(Display* display, Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    XImage* image =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    gfx::Image shot{attributes.width, attributes.height, {}};
    if (image == nullptr) return shot;
    shot.Pixels.reserve(static_cast<size_t>(shot.Width) * shot.Height);
    for (int y = 0; y < shot.Height; ++y) {
        for (int x = 0; x < shot.Width; ++x) {
            shot.Pixels.push_back(gfx::SwapRedBlue(XGetPixel(image, x, y) & 0xFFFFFF));
        }
    }
    XDestroyImage(image);
    return shot;
}

bool WaitFor(const std::function<bool()>& check, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!check()) {
        // One last check after the deadline catches a condition that came true during the final
        // sleep.
        if (std::chrono::steady_clock::now() > deadline) return check();
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string Difference(const gfx::Image& seen, const gfx::Image& expected) {
    if (seen.Width != expected.Width || seen.Height != expected.Height) {
        return "size " + std::to_string(seen.Width) + "x" + std::to_string(seen.Height) +
               " instead of " + std::to_string(expected.Width) + "x" +
               std::to_string(expected.Height);
    }
    size_t count = 0, first = 0;
    for (size_t i = 0; i < seen.Pixels.size(); ++i) {
        if (seen.Pixels[i] != expected.Pixels[i] && count++ == 0) first = i;
    }
    if (count == 0) return {};
    char text[160];
    // In an image 640 wide, index 1290 is reported as (10, 2).
    std::snprintf(text, sizeof text, "%zu pixels differ, the first at (%zu, %zu): %06x, not %06x",
                  count, first % seen.Width, first / seen.Width, seen.Pixels[first],
                  expected.Pixels[first]);
    return text;
}

}  // namespace x11::testing
