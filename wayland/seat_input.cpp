/*
 * Reduces one seat's pointer, keyboard and touch events to a few flags that its owner polls:
 * whether input came that ends the run, whether focus was ever held, and whether it was lost. The
 * seat's capabilities event creates or destroys the devices, and libwayland then calls the static
 * handlers with the SeatInput as their data. The handlers record state and leave acting on it to
 * whoever reads the flags. The end-of-run flag stays set until ForgetFocus clears it.
 */
#include "wayland/seat_input.h"

#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>

namespace wayland {

struct SeatListeners {
    static SeatInput& Of(void* data) { return *static_cast<SeatInput*>(data); }

    static void PointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface,
                             wl_fixed_t x, wl_fixed_t y) {
        // A null surface hides the cursor. The request needs this enter's serial and must be
        // repeated at each enter, since the cursor image is undefined when a pointer enters.
        wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
        SeatInput& seat = Of(data);
        if (surface == nullptr) return;  // one the program has destroyed since
        seat.entered_ = true;
        seat.everHeld_ = true;
        // The place to compare later motions with: wl_fixed_t counts 1/256 of a pixel, so after an
        // enter at x = 2560 (10.0) a motion to 2560 is ignored and one to 2561 counts.
        seat.pointerX_ = x;
        seat.pointerY_ = y;
    }
    // A surface the program has destroyed comes as none: its leaving is the program's doing.
    static void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface) {
        SeatInput& seat = Of(data);
        if (seat.entered_ && surface != nullptr) seat.pointerLeft_ = true;
        seat.entered_ = false;
    }
    // Some compositors follow the enter with a motion to the same place; only a move counts.
    static void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        SeatInput& seat = Of(data);
        if (seat.entered_ && (x != seat.pointerX_ || y != seat.pointerY_)) seat.touched_ = true;
        seat.pointerX_ = x;
        seat.pointerY_ = y;
    }
    static void PointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {
        // The button's state is not looked at, so a release counts as much as a press.
        Of(data).touched_ = true;
    }
    static void PointerAxis(void* data, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {
        Of(data).touched_ = true;
    }

    // The keymap is not needed: any key ends the run.
    static void KeyboardKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
    // The array of keys already down is left unread, so those keys never enter pressed_ and their
    // release finds nothing to remove.
    static void KeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
        if (surface == nullptr) return;
        SeatInput& seat = Of(data);
        seat.focused_ = true;
        seat.everHeld_ = true;
    }
    // A key pressed on the surfaces whose release now goes elsewhere ends the run at once.
    static void KeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface* surface) {
        SeatInput& seat = Of(data);
        if (seat.focused_ && surface != nullptr) seat.keyboardLeft_ = true;
        seat.focused_ = false;
        if (seat.pressedCount_ > 0) seat.touched_ = true;
        seat.pressedCount_ = 0;
    }
    // A key held as the surface took the focus is let go without ending the run; one pressed
    // here ends it when the last such key is released.
    static void KeyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key,
                            uint32_t state) {
        SeatInput& seat = Of(data);
        auto* const begin = seat.pressed_.data();
        auto* const end = begin + seat.pressedCount_;
        auto* const found = std::find(begin, end, key);
        if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
            // More keys at once than the table holds: the run ends at the next release.
            if (found == end && seat.pressedCount_ < seat.pressed_.size()) {
                // A key already listed is not added twice, since one release must clear it.
                seat.pressed_[seat.pressedCount_++] = key;
            }
        } else if (found != end) {
            *found = seat.pressed_[--seat.pressedCount_];
            // With keys 30 and 48 pressed here, releasing 30 moves 48 into its slot and leaves a
            // count of 1; releasing 48 then brings the count to 0 and sets touched_.
            if (seat.pressedCount_ == 0) seat.touched_ = true;
        }
    }
    static void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t,
                                  uint32_t) {}
    static void KeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}

    // A touch begins with its down event, so the later motion and up need no handling.
    static void TouchDown(void* data, wl_touch*, uint32_t, uint32_t, wl_surface*, int32_t,
                          wl_fixed_t, wl_fixed_t) {
        Of(data).touched_ = true;
    }
};

namespace {

// The empty handlers are needed: libwayland aborts the program when an event arrives whose
// listener entry is null.
const wl_pointer_listener kPointerListener = {
    .enter = SeatListeners::PointerEnter,
    .leave = SeatListeners::PointerLeave,
    .motion = SeatListeners::PointerMotion,
    .button = SeatListeners::PointerButton,
    .axis = SeatListeners::PointerAxis,
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, uint32_t, int32_t) {},
};

const wl_keyboard_listener kKeyboardListener = {
    .keymap = SeatListeners::KeyboardKeymap,
    .enter = SeatListeners::KeyboardEnter,
    .leave = SeatListeners::KeyboardLeave,
    .key = SeatListeners::KeyboardKey,
    .modifiers = SeatListeners::KeyboardModifiers,
    .repeat_info = SeatListeners::KeyboardRepeat,
};

const wl_touch_listener kTouchListener = {
    .down = SeatListeners::TouchDown,
    .up = [](void*, wl_touch*, uint32_t, uint32_t, int32_t) {},
    .motion = [](void*, wl_touch*, uint32_t, int32_t, wl_fixed_t, wl_fixed_t) {},
    .frame = [](void*, wl_touch*) {},
    .cancel = [](void*, wl_touch*) {},
    .shape = [](void*, wl_touch*, int32_t, wl_fixed_t, wl_fixed_t) {},
    .orientation = [](void*, wl_touch*, int32_t, wl_fixed_t) {},
};

}  // namespace

// Takes over the seat, which the destructor destroys. The listener is static because libwayland
// keeps its address rather than a copy, and the object must stay where it is, as its address is
// the handlers' data.
SeatInput::SeatInput(wl_seat* seat, uint32_t name) : seat_(seat), name_(name) {
    static const wl_seat_listener listener = {.capabilities = Capabilities,
                                              .name = [](void*, wl_seat*, const char*) {}};
    wl_seat_add_listener(seat_, &listener, this);
}

SeatInput::~SeatInput() {
    ReleaseDevices();
    wl_seat_destroy(seat_);
}

void SeatInput::Capabilities(void* data, wl_seat*, uint32_t capabilities) {
    static_cast<SeatInput*>(data)->FollowCapabilities(capabilities);
}

// The event tells the whole set, not a change, so each bit is compared with the device held. Going
// from pointer and keyboard (3) to keyboard alone (2) destroys the pointer and leaves the keyboard
// as it was.
void SeatInput::FollowCapabilities(uint32_t capabilities) {
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (pointer && pointer_ == nullptr) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &kPointerListener, this);
    } else if (!pointer && pointer_ != nullptr) {
        wl_pointer_destroy(pointer_);
        pointer_ = nullptr;
        // No leave comes from a destroyed pointer; pointerLeft_ is not set, as an unplugged device
        // is no loss to another client.
        entered_ = false;
    }
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (keyboard && keyboard_ == nullptr) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
    } else if (!keyboard && keyboard_ != nullptr) {
        wl_keyboard_destroy(keyboard_);
        keyboard_ = nullptr;
        focused_ = false;
        // The key's release will never come.
        if (pressedCount_ > 0) touched_ = true;
        pressedCount_ = 0;
    }
    const bool touch = (capabilities & WL_SEAT_CAPABILITY_TOUCH) != 0;
    if (touch && touch_ == nullptr) {
        touch_ = wl_seat_get_touch(seat_);
        wl_touch_add_listener(touch_, &kTouchListener, this);
    } else if (!touch && touch_ != nullptr) {
        wl_touch_destroy(touch_);
        touch_ = nullptr;
    }
}

// The leave flags stay set when focus returns; entered_ and focused_ only mask them. If the
// pointer leaves while the keyboard is focused this is false, and it turns true once the keyboard
// leaves too. It is also true briefly between the leave and the enter when focus moves from one
// surface to another.
bool SeatInput::FocusTakenAway() const {
    return (keyboardLeft_ && !focused_) || (pointerLeft_ && !entered_ && !focused_);
}

void SeatInput::ForgetTakenFocus() { keyboardLeft_ = pointerLeft_ = false; }

// Input that ended one scene is no reason to end the next.
void SeatInput::ForgetFocus() {
    // With entered_ and focused_ cleared, a late leave from the old surfaces sets no loss, and
    // with no keys listed, releasing one still held does not end the next scene. The devices are
    // kept.
    entered_ = focused_ = everHeld_ = touched_ = false;
    pressedCount_ = 0;
    ForgetTakenFocus();
}

// The pointers are cleared so that no destroyed device is used or destroyed again.
void SeatInput::ReleaseDevices() {
    if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
    if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
    if (touch_ != nullptr) wl_touch_destroy(touch_);
    pointer_ = nullptr;
    keyboard_ = nullptr;
    touch_ = nullptr;
}

}  // namespace wayland
