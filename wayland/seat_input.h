#pragma once

#include <cstdint>

struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_touch;

namespace wayland {

// One seat's pointer, keyboard and touch, as its capabilities come and go. The first key,
// button, touch or pointer motion on the program's surfaces sets Touched(); the pointer
// entering a surface is no motion, and over the surfaces there is no cursor.
class SeatInput {
public:
    SeatInput(wl_seat* seat, uint32_t name);
    ~SeatInput();
    SeatInput(const SeatInput&) = delete;
    SeatInput& operator=(const SeatInput&) = delete;

    uint32_t Name() const { return name_; }
    bool Touched() const { return touched_; }

private:
    static void Capabilities(void* data, wl_seat* seat, uint32_t capabilities);
    void FollowCapabilities(uint32_t capabilities);
    void ReleaseDevices();

    friend struct SeatListeners;

    wl_seat* seat_;
    uint32_t name_;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_touch* touch_ = nullptr;
    bool entered_ = false;
    int32_t pointerX_ = 0, pointerY_ = 0;  // wl_fixed_t, where the pointer entered or last was
    bool touched_ = false;
};

}  // namespace wayland
