/*
 * Asks the compositor for a single picture of one output and turns it into an image of the size a
 * caller wants. The constructor only sends the request; everything after it happens in callbacks
 * while the connection's events are dispatched. The compositor describes a buffer, Copy allocates
 * one to match and asks for it to be filled, and a ready or failed event ends the exchange. Take
 * can be called at any time, but gives an image only after ready.
 */
#include "wayland/output_snapshot.h"

#include <wayland-client.h>

#include "base/exception.h"
#include "gfx/memory_canvas.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace wayland {

struct SnapshotListeners {
    static OutputSnapshot& Of(void* data) { return *static_cast<OutputSnapshot*>(data); }

    static void Buffer(void* data, zwlr_screencopy_frame_v1* frame, uint32_t format, uint32_t width,
                       uint32_t height, uint32_t stride) {
        OutputSnapshot& self = Of(data);
        uint32_t color = 0;
        constexpr uint32_t kLargest = 16384;
        // The pixel 0 is a dummy: the call only asks whether the format can be converted. The
        // limits are tested before width * 4 is used, so the product is at most 65536 and cannot
        // wrap, and a row's last pixel always lies within the stride.
        if (!ShmPixelColor(format, 0, color) || width == 0 || height == 0 || width > kLargest ||
            height > kLargest || stride < width * 4 || stride > kLargest * 4) {
            return;
        }
        self.format_ = format;
        self.width_ = static_cast<int32_t>(width);
        self.height_ = static_cast<int32_t>(height);
        self.stride_ = static_cast<int32_t>(stride);
        self.offered_ = true;
        // Before version 3 no buffer_done follows: the shm buffer is the only kind offered.
        if (zwlr_screencopy_frame_v1_get_version(frame) < 3) self.Copy();
    }
    static void Flags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
        // Kept for Take, which then reads the rows from the bottom up.
        Of(data).yInvert_ = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
    }
    static void Ready(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
        Of(data).ready_ = true;
    }
    static void Failed(void* data, zwlr_screencopy_frame_v1*) { Of(data).failed_ = true; }
    static void Damage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void Dmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
    static void BufferDone(void* data, zwlr_screencopy_frame_v1*) { Of(data).Copy(); }
};

OutputSnapshot::OutputSnapshot(zwlr_screencopy_manager_v1* manager, wl_shm* shm, wl_output* output)
    : shm_(shm), frame_(zwlr_screencopy_manager_v1_capture_output(manager, 0, output)) {
    static const zwlr_screencopy_frame_v1_listener listener = {
        .buffer = SnapshotListeners::Buffer,
        .flags = SnapshotListeners::Flags,
        .ready = SnapshotListeners::Ready,
        .failed = SnapshotListeners::Failed,
        .damage = SnapshotListeners::Damage,
        .linux_dmabuf = SnapshotListeners::Dmabuf,
        .buffer_done = SnapshotListeners::BufferDone,
    };
    // The object itself is the callback data, so it has to stay at its address for as long as the
    // frame exists.
    zwlr_screencopy_frame_v1_add_listener(frame_, &listener, this);
}

OutputSnapshot::~OutputSnapshot() { zwlr_screencopy_frame_v1_destroy(frame_); }

// Buffer or BufferDone leads here, and a repeated call does nothing once a buffer exists. With no
// usable offer the snapshot counts as failed, so that Done() turns true and nobody waits for a
// copy that was not requested.
void OutputSnapshot::Copy() {
    if (buffer_ != nullptr || failed_) return;
    if (!offered_) {
        failed_ = true;
        return;
    }
    // This runs inside a callback from libwayland's C code, which an exception must not pass
    // through.
    try {
        buffer_ = std::make_unique<ShmBuffer>(shm_, width_, height_, format_, stride_);
    } catch (const vz::Exception&) {
        failed_ = true;
        return;
    }
    zwlr_screencopy_frame_v1_copy(frame_, buffer_->Get());
}

std::shared_ptr<const gfx::Image> OutputSnapshot::Take(int32_t width, int32_t height) const {
    if (!ready_ || buffer_ == nullptr || width <= 0 || height <= 0) return nullptr;
    auto image = std::make_shared<gfx::Image>();
    image->Width = width;
    image->Height = height;
    image->Pixels.resize(static_cast<size_t>(width) * height);
    const auto pixels = buffer_->Pixels();
    // Rows may be padded, so they are stepped by stride: 8192 bytes are 2048 pixels even if only
    // 1920 are shown.
    const size_t rowPixels = static_cast<size_t>(stride_) / 4;
    // Nearest pixel: the logical size is the output's pixels divided by its scale.
    for (int32_t y = 0; y < height; ++y) {
        // With 2160 rows brought to 1080, y = 1079 reads row 2158, or row 1 when inverted. As y
        // stays below height, the result stays below height_.
        int32_t sourceY = static_cast<int32_t>(int64_t(y) * height_ / height);
        if (yInvert_) sourceY = height_ - 1 - sourceY;
        const uint32_t* row = &pixels[static_cast<size_t>(sourceY) * rowPixels];
        for (int32_t x = 0; x < width; ++x) {
            const auto sourceX = static_cast<int32_t>(int64_t(x) * width_ / width);
            ShmPixelColor(format_, row[sourceX], image->Pixels[static_cast<size_t>(y) * width + x]);
        }
    }
    return image;
}

bool ShmPixelColor(uint32_t format, uint32_t pixel, uint32_t& color) {
    switch (format) {
        case WL_SHM_FORMAT_XRGB8888:
        case WL_SHM_FORMAT_ARGB8888:  // 0xAARRGGBB
            color = gfx::SwapRedBlue(pixel);
            return true;
        case WL_SHM_FORMAT_XBGR8888:
        case WL_SHM_FORMAT_ABGR8888:  // 0xAABBGGRR
            // Red is already lowest, so only the top byte goes: 0xFF112233 becomes 0x00112233.
            color = pixel & 0x00FFFFFF;
            return true;
        default:
            return false;
    }
}

}  // namespace wayland
