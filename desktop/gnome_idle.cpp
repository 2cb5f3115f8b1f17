#include "desktop/gnome_idle.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <optional>

#include "desktop/idle_poll.h"

namespace desktop {
namespace {

// Every call on the bus is answered within this or taken as no answer.
constexpr uint64_t kCallMicroseconds = 3'000'000;
// The flag of IsInhibited that stands for "the session is not to be taken for idle".
constexpr uint32_t kIdleFlag = 8;

struct Bus {
    sd_bus* Open = nullptr;
    ~Bus() { sd_bus_flush_close_unref(Open); }
};

// Mutter's time since the last input, in milliseconds.
std::optional<std::chrono::milliseconds> IdleTime(sd_bus* bus) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    uint64_t milliseconds = 0;
    const bool answered =
        sd_bus_call_method(bus, "org.gnome.Mutter.IdleMonitor",
                           "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor",
                           "GetIdletime", &error, &reply, "") >= 0 &&
        sd_bus_message_read(reply, "t", &milliseconds) >= 0;
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (!answered) return std::nullopt;
    return std::chrono::milliseconds(milliseconds);
}

// No session manager on the bus (a bare compositor) holds nothing.
bool HeldAwake(sd_bus* bus) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int inhibited = 0;
    const bool answered =
        sd_bus_call_method(bus, "org.gnome.SessionManager", "/org/gnome/SessionManager",
                           "org.gnome.SessionManager", "IsInhibited", &error, &reply, "u",
                           kIdleFlag) >= 0 &&
        sd_bus_message_read(reply, "b", &inhibited) >= 0;
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return answered && inhibited != 0;
}

}  // namespace

std::unique_ptr<IdleWatch> WatchGnomeIdle(std::chrono::milliseconds period) {
    auto bus = std::make_shared<Bus>();
    if (sd_bus_open_user(&bus->Open) < 0) return nullptr;
    sd_bus_set_method_call_timeout(bus->Open, kCallMicroseconds);
    if (!IdleTime(bus->Open)) return nullptr;
    return PollIdle(period,
                    {[bus] { return IdleTime(bus->Open); }, [bus] { return HeldAwake(bus->Open); },
                     "GNOME's idle monitor does not answer any more"});
}

}  // namespace desktop
