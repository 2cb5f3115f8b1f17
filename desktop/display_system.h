#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/options.h"
#include "gfx/image.h"
#include "gfx/memory_canvas.h"
#include "scene/frame_sequence.h"

// What a display system (X11, Wayland) gives the program shell: outputs to show scenes on,
// a descriptor to wait for, its events, and its own reasons to end. The shell owns the scenes
// and the beat; a display system owns its connection, its windows or surfaces and their
// presentation, and knows nothing of the others.
namespace desktop {

// The scene's size on an output and the pixel order of its frames.
struct OutputFormat {
    int32_t Width = 0, Height = 0;
    gfx::PixelOrder Order = gfx::PixelOrder::Bgr;
    // The output's number among the display's monitors, when the display knows it (the daemon
    // runs one program per monitor); else, or when another output shows that number already,
    // the shell gives it the lowest number free.
    std::optional<int32_t> Number;
};

// The desktop as it lay on an output before the program showed anything, at the scene's size,
// or why there is none (the line the shell says). The shell asks only where the user's
// preferences let the desktop be shown.
struct DesktopGround {
    std::shared_ptr<const gfx::Image> Picture;
    std::string WhyNone = "no snapshot of the desktop to be had";
};

// One place a scene is shown at its own size (an X11 window, a Wayland output's surface). The
// shell calls TakeDesktop (only when the settings want the desktop), then Show, then
// MakeFrameCanvas once (the scene's frame surface); after that StepAndPresent at the beat and
// RefreshHeldFrame, each with the scene's frame sequence.
class Output {
public:
    virtual ~Output() = default;

    // The stored whole-pixel scale (settings::SaverSettings::Scale: 1..8, else by the display's
    // DPI), given before Format. A display system that shows one scene pixel a pixel ignores it.
    virtual void UseScale(int32_t /*stored*/) {}
    virtual OutputFormat Format() const = 0;
    // Before the output is shown: what the desktop looks like there.
    virtual DesktopGround TakeDesktop() = 0;
    // Puts the output on screen and makes its presenter; fill is the colour (0x00BBGGRR) around
    // the frame where the output's shape is not the scene's.
    virtual void Show(gfx::Color fill) = 0;
    // A canvas over the frame's pixels, the scene's WorkBitmap. It lives as long as the output.
    virtual std::unique_ptr<gfx::MemoryCanvas> MakeFrameCanvas() = 0;
    // False while the display shows nothing of it (no frame is drawn for it then).
    virtual bool WantsFrame() const { return true; }
    // One frame: the sequence steps the scene and hands over what changed.
    virtual void StepAndPresent(scene::FrameSequence& sequence) = 0;
    // The last frame is held (after --frames): put it again where what the output shows was
    // lost, or its figures changed. Called at every wake-up while the frame is held.
    virtual void RefreshHeldFrame(scene::FrameSequence& sequence) = 0;
};

// The shell's side: outputs given to it and taken away, at the start or while it runs.
class OutputSink {
public:
    // The output gets its desktop ground, is shown, and gets a scene of its own, set up, once
    // the call into the display system that gave it has returned.
    virtual void Add(std::unique_ptr<Output> output) = 0;
    // Its scene goes, then the output, at once: the display system must not use it after.
    virtual void Remove(const Output& output) = 0;

protected:
    ~OutputSink() = default;
};

// A reason of the display's own to end: the exit code and the line to say (none when empty).
struct DisplayEnding {
    int ExitCode = 0;
    std::string Line;
};

// A connected display. It outlives every output it gave.
class DisplaySystem {
public:
    virtual ~DisplaySystem() = default;

    // The outputs there are now, given through sink.Add once their size is known. Every call
    // into the display system is bounded: one that has not returned within a few seconds ends
    // the program with a line and exit code 1.
    virtual void AddOutputs(OutputSink& sink) = 0;
    // The descriptor the shell waits on for the display's input.
    virtual int Descriptor() const = 0;
    // Before each wait: sends what is buffered; true when events are queued already (the shell
    // then does not wait). Dispatch follows every call.
    virtual bool PrepareWait() = 0;
    // After the wait (readable: the descriptor has input): reads and handles every event;
    // outputs come and go through sink.
    virtual void Dispatch(bool readable, OutputSink& sink) = 0;
    // Asked after the events and after the frames: nothing while the program goes on.
    virtual std::optional<DisplayEnding> Ending() = 0;
};

// Connects to the display the options name. Throws vz::Exception (the line to say, exit 1)
// when it cannot; a display that does not answer is given up after a bound.
using DisplayConnector = std::function<std::unique_ptr<DisplaySystem>(const Options& options)>;

}  // namespace desktop
