#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "gfx/memory_canvas.h"
#include "scene/frame_damage.h"
#include "x11/area_average.h"
#include "x11/shared_image.h"
#include "x11/visual_format.h"

namespace x11 {

// Puts the scene's frames on a window. The frame (the scene's WorkBitmap) lives in a shared
// image of the scene's size, in the display's pixel order, so a window of that size gets it
// without a copy; a window of another size gets it area-averaged into a second shared image of
// the window's size. The window's size is followed: Resize takes effect at the next Present.
//
// A window of the scene's size is kept incrementally: the X server scrolls what it shows and
// only the damaged rectangles are sent. The whole frame goes after an expose, a new size, on the
// first frame, and always when shrinking; WantsWholeFrame says so before the frame is composed.
// StepAndPresent is the program's frame; damage.Step() and Present alone do the same without
// the server's scroll overlapping the composition.
class Presenter {
public:
    Presenter(Display* display, Window window, const VisualFormat& format, int32_t sceneWidth,
              int32_t sceneHeight, int32_t windowWidth, int32_t windowHeight,
              bool tryShared = true);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // A canvas over the frame's pixels, for the scene to draw its frames on. It must not
    // outlive the presenter.
    std::unique_ptr<gfx::MemoryCanvas> MakeFrameCanvas();

    void Resize(int32_t windowWidth, int32_t windowHeight);
    // What the window shows cannot be trusted any more (an expose).
    void Invalidate() { wantsWhole_ = true; }
    bool WantsWholeFrame() const;

    // Sends the scroll of a planned frame, so that the server moves the window's rows while the
    // frame is composed.
    void Scroll(const scene::FrameDamage& damage);
    // Puts the frame (the scroll, unless already sent, and the damaged parts when the damage
    // allows) and waits until the server has taken it, so the next frame may be drawn at once.
    void Present(const scene::FrameDamage& damage);
    // Puts the whole frame as it is now.
    void Present();
    // One frame step and its presentation: the objects move, the server scrolls what the window
    // shows while the changed places are composed, and those are sent.
    void StepAndPresent(scene::FrameDamage& damage);

    bool Shared() const { return frame_.Shared(); }

private:
    bool FitWindow();
    void Put(SharedImage& image, const gfx::Rect& rect);

    Display* display_;
    Window window_;
    VisualFormat format_;
    GC gc_;
    SharedImage frame_;
    int32_t windowWidth_, windowHeight_;
    std::unique_ptr<SharedImage> small_;  // the window's size, when it is not the frame's
    std::optional<AreaAverage> shrink_;
    bool tryShared_;
    bool wantsWhole_ = true;
    bool scrolled_ = false;  // this frame's scroll has been sent
};

}  // namespace x11
