#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gfx/image.h"

namespace x11::testing {

// A private Xvfb of its own display, started by the test and stopped by its process id.
class Xvfb {
public:
    // `extra`: more of the server's options (an extension left out, say).
    Xvfb(int width, int height, int depth = 24, const std::vector<std::string>& extra = {});
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& Name() const { return name_; }  // ":N"
    Display* Connection() const { return display_; }
    // Ends the server under its clients, as a lost display.
    void Stop();

private:
    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

// Whether the tests may skip a machine without Xvfb: outside CI only.
bool MaySkipWithoutXvfb();
bool HaveXvfb();

// The native program run by the test, its stderr kept in a file.
class Program {
public:
    Program(const std::vector<std::string>& args, const std::vector<std::string>& environment,
            const std::filesystem::path& stderrFile);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return pid_; }
    // The exit status once it has ended within the time-out (waitpid's status), else nothing.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    bool Running();
    std::string Stderr() const;
    // The most memory the process has held resident so far (VmHWM), in KiB; 0 once it is gone.
    int64_t PeakMemoryKiB() const;

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::filesystem::path stderrFile_;
};

// A window of the test's own on the display, at the top-left corner, mapped.
Window MakeWindow(Display* display, int width, int height);

// The first child of the root whose class (WM_CLASS) is that name, or None.
Window FindWindowOfClass(Display* display, const std::string& name);

// The window as it shows now, in colours 0x00BBGGRR.
gfx::Image Screenshot(Display* display, Window window);

// Polls until check() is true or the time-out has passed; check()'s last answer.
bool WaitFor(const std::function<bool()>& check, std::chrono::milliseconds timeout);

// How two pictures differ, for a failure message; empty when they are the same.
std::string Difference(const gfx::Image& seen, const gfx::Image& expected);

}  // namespace x11::testing
