#pragma once

#include <cstdint>
#include <memory>

#include "gfx/image.h"
#include "wayland/shm_buffer.h"

struct wl_output;
struct wl_shm;
struct zwlr_screencopy_frame_v1;
struct zwlr_screencopy_manager_v1;

namespace wayland {

// A copy of what an output shows, asked of the compositor through wlr screencopy before the
// program's surface maps there. The copy arrives with the connection's events; Done() says when
// it has come or failed.
class OutputSnapshot {
public:
    OutputSnapshot(zwlr_screencopy_manager_v1* manager, wl_shm* shm, wl_output* output);
    ~OutputSnapshot();
    OutputSnapshot(const OutputSnapshot&) = delete;
    OutputSnapshot& operator=(const OutputSnapshot&) = delete;

    bool Done() const { return ready_ || failed_; }
    // The copy in colours, brought to width x height (an output's pixels are more than its
    // logical size when it is scaled); nullptr when there is none.
    std::shared_ptr<const gfx::Image> Take(int32_t width, int32_t height) const;

private:
    friend struct SnapshotListeners;
    void Copy();

    wl_shm* shm_;
    zwlr_screencopy_frame_v1* frame_;
    uint32_t format_ = 0;
    int32_t width_ = 0, height_ = 0, stride_ = 0;
    bool offered_ = false;  // an shm buffer has been described
    bool yInvert_ = false;
    bool ready_ = false, failed_ = false;
    std::unique_ptr<ShmBuffer> buffer_;
};

// A 32-bit shm pixel in colours (0x00BBGGRR); false for a format that is not 32-bit RGB.
bool ShmPixelColor(uint32_t format, uint32_t pixel, uint32_t& color);

}  // namespace wayland
