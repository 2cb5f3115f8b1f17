#pragma once

#include <array>
#include <cstdint>

struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_touch;

namespace wayland {

// One seat's pointer, keyboard and touch, as its capabilities come and go. The first button,
// touch or pointer motion on the program's surfaces sets Touched(), and so does a key once it
// is released (its release then reaches no other client, such as a locker that comes next);
// the pointer entering a surface is no motion, and over the surfaces there is no cursor. It
// also follows where the seat's focus is: on the program's surfaces, or taken by another
// client (a screen locker takes the keyboard and the pointer).
class SeatInput {
public:
    SeatInput(wl_seat* seat, uint32_t name);
    ~SeatInput();
    SeatInput(const SeatInput&) = delete;
    SeatInput& operator=(const SeatInput&) = delete;

    uint32_t Name() const { return name_; }
    bool Touched() const { return touched_; }
    bool HasDevices() const { return pointer_ != nullptr || keyboard_ != nullptr; }
    // The keyboard or the pointer entered one of the surfaces since the last ForgetFocus.
    bool FocusEverHeld() const { return everHeld_; }
    // The keyboard left the surfaces for another client, or the pointer did while the keyboard
    // was not there; false again once it came back.
    bool FocusTakenAway() const;
    void ForgetTakenFocus();
    // The surfaces go (or come anew): a focus they had is no longer the program's, its leaving
    // is no loss, and the input so far is forgotten.
    void ForgetFocus();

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
    bool focused_ = false;                 // the keyboard's focus is on a surface
    bool everHeld_ = false;
    bool keyboardLeft_ = false, pointerLeft_ = false;  // to another client
    // Keys pressed on the surfaces and not yet released; the run ends at the last release.
    std::array<uint32_t, 8> pressed_{};
    uint32_t pressedCount_ = 0;
    bool touched_ = false;
};

}  // namespace wayland
