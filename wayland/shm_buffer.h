#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct wl_buffer;
struct wl_shm;
struct wl_shm_pool;

namespace wayland {

// One wl_shm buffer of width x height 32-bit pixels in memory of its own, which the compositor
// reads straight from. Busy from the commit that shows it until the compositor releases it;
// only a buffer that is not busy may be drawn into.
//
// With views, the memory is taller than what is shown: View(top) is a buffer of viewRows rows
// from row top on (made at its first use and kept), so that what is shown can move through the
// rows without a copy.
class ShmBuffer {
public:
    // format is a wl_shm format of 32 bits a pixel; stride 0 means width * 4.
    ShmBuffer(wl_shm* shm, int32_t width, int32_t height, uint32_t format, int32_t stride = 0,
              int32_t viewRows = 0);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    std::span<uint32_t> Pixels() const { return pixels_; }
    wl_buffer* Get() const { return buffer_; }
    wl_buffer* View(int32_t top);

    bool Busy() const { return busy_; }
    void MarkBusy() { busy_ = true; }

private:
    static void Released(void* data, wl_buffer* buffer);
    wl_buffer* MakeBuffer(int32_t top, int32_t rows);

    int32_t width_, stride_;
    uint32_t format_;
    int32_t viewRows_;
    wl_shm_pool* pool_ = nullptr;
    std::vector<wl_buffer*> views_;  // by their top row
    size_t size_ = 0;
    void* memory_ = nullptr;
    std::span<uint32_t> pixels_;
    wl_buffer* buffer_ = nullptr;
    bool busy_ = false;
};

}  // namespace wayland
