// GNOME's idle watch on the session bus, driven by lines on stdin: it says "idle" and "active"
// as the watch sees the session, and "ok" for each command done. It owns
// org.gnome.SessionManager itself (GNOME's session manager, which holds the applications' idle
// inhibitors, is not there in a bare compositor) and makes input through mutter's remote desktop.
//   gnome_idle_check PERIOD_MS [--inhibited]
//   commands: inhibit, release, input
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "desktop/gnome_idle.h"

namespace {

using namespace std::chrono_literals;

std::atomic<bool> inhibited{false};
std::atomic<bool> ending{false};

int IsInhibited(sd_bus_message* message, void*, sd_bus_error*) {
    uint32_t flags = 0;
    if (sd_bus_message_read(message, "u", &flags) < 0) return -EINVAL;
    return sd_bus_reply_method_return(message, "b", inhibited.load() && (flags & 8) != 0);
}

const sd_bus_vtable kSessionManager[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("IsInhibited", "u", "b", IsInhibited, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

// The session manager answers on a connection and a thread of its own, so that the watch's
// calls to it are answered while the main thread waits for them.
void ServeSessionManager(sd_bus* bus) {
    while (!ending.load()) {
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0) return;
        if (r == 0) sd_bus_wait(bus, 100'000);
    }
}

[[noreturn]] void Fail(const char* what, int r) {
    std::printf("error %s: %s\n", what, std::strerror(-r));
    std::fflush(stdout);
    std::_Exit(1);
}

// Pointer motion through a remote-desktop session, which lives as long as the connection.
class RemoteInput {
public:
    RemoteInput() {
        if (const int r = sd_bus_open_user(&bus_); r < 0) Fail("no session bus", r);
        sd_bus_message* reply = nullptr;
        const char* path = nullptr;
        int r = sd_bus_call_method(
            bus_, "org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
            "org.gnome.Mutter.RemoteDesktop", "CreateSession", nullptr, &reply, "");
        if (r < 0 || (r = sd_bus_message_read(reply, "o", &path)) < 0) Fail("CreateSession", r);
        session_ = path;
        sd_bus_message_unref(reply);
        Call("Start", "");
    }
    ~RemoteInput() { sd_bus_flush_close_unref(bus_); }

    void Move() { Call("NotifyPointerMotionRelative", "dd", 1.0, 1.0); }

private:
    template <typename... Args>
    void Call(const char* method, const char* types, Args... args) {
        const int r = sd_bus_call_method(bus_, "org.gnome.Mutter.RemoteDesktop", session_.c_str(),
                                         "org.gnome.Mutter.RemoteDesktop.Session", method, nullptr,
                                         nullptr, types, args...);
        if (r < 0) Fail(method, r);
    }

    sd_bus* bus_ = nullptr;
    std::string session_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const auto period = std::chrono::milliseconds(std::atoi(argv[1]));
    inhibited = argc > 2 && std::strcmp(argv[2], "--inhibited") == 0;

    sd_bus* service = nullptr;
    int r = sd_bus_open_user(&service);
    if (r < 0) Fail("no session bus", r);
    if ((r = sd_bus_add_object_vtable(service, nullptr, "/org/gnome/SessionManager",
                                      "org.gnome.SessionManager", kSessionManager, nullptr)) < 0 ||
        (r = sd_bus_request_name(service, "org.gnome.SessionManager", 0)) < 0) {
        Fail("cannot own org.gnome.SessionManager", r);
    }
    std::thread serving(ServeSessionManager, service);

    // Mutter's names come a moment after its bus is there.
    std::unique_ptr<desktop::IdleWatch> watch;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!(watch = desktop::WatchGnomeIdle(period))) {
        if (std::chrono::steady_clock::now() > deadline) Fail("no idle monitor", -ENOENT);
        std::this_thread::sleep_for(100ms);
    }
    RemoteInput input;
    std::printf("ok\n");
    std::fflush(stdout);

    bool wasIdle = false;
    for (std::string line;;) {
        const auto left = watch->PrepareWait().value_or(1s);
        pollfd fd = {STDIN_FILENO, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) > 0) {
            if (!std::getline(std::cin, line)) break;
            if (line == "inhibit") inhibited = true;
            if (line == "release") inhibited = false;
            if (line == "input") input.Move();
            std::printf("ok\n");
        }
        watch->Dispatch(false);
        if (const auto end = watch->Ending()) Fail(end->Line.c_str(), -EPIPE);
        if (watch->Idle() != wasIdle) {
            wasIdle = watch->Idle();
            std::printf(wasIdle ? "idle\n" : "active\n");
            // As the shell does once a scene has gone.
            if (!wasIdle) watch->Restart();
        }
        std::fflush(stdout);
    }
    ending = true;
    serving.join();
    sd_bus_flush_close_unref(service);
    return 0;
}
