/*
 * Backs wl_buffers with an unnamed memory file that the program maps and the compositor reads.
 * Without views the constructor makes the single buffer and gives up the pool at once; with views
 * it keeps the pool, and View() cuts buffers from it on demand. MakeBuffer() gives each buffer the
 * same release listener, which clears the one busy flag they share.
 */
#include "wayland/shm_buffer.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <string>

#include "base/exception.h"

namespace wayland {

ShmBuffer::ShmBuffer(wl_shm* shm, int32_t width, int32_t height, uint32_t format, int32_t stride,
                     int32_t viewRows)
    : width_(width),
      stride_(stride > 0 ? stride : width * 4),
      format_(format),
      viewRows_(viewRows) {
    if (width <= 0 || height <= 0 || stride_ < width * 4 || viewRows < 0 || viewRows > height) {
        throw vz::Exception("a buffer of " + std::to_string(width) + " x " +
                            std::to_string(height) + " pixels cannot be made");
    }
    size_ = static_cast<size_t>(stride_) * height;
    const int fd = memfd_create("vedadazeraz-frame", MFD_CLOEXEC);
    if (fd < 0) throw vz::Exception("cannot make shared memory for a frame");
    // A constructor that throws runs no destructor, so each failure from here on closes the
    // descriptor itself.
    if (ftruncate(fd, static_cast<off_t>(size_)) != 0) {
        close(fd);
        throw vz::Exception("cannot make shared memory for a frame");
    }
    memory_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory_ == MAP_FAILED) {
        memory_ = nullptr;
        close(fd);
        throw vz::Exception("cannot map shared memory for a frame");
    }
    pool_ = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size_));
    // The client library sends a duplicate of the descriptor and the mapping holds the file too,
    // so this one is no longer needed.
    close(fd);
    pixels_ = {static_cast<uint32_t*>(memory_), size_ / 4};
    if (viewRows_ > 0) {
        // One slot for each top row at which a view still fits: 1100 rows with views of 1080 give
        // 21 slots, for tops 0 to 20. Get() stays null in this mode.
        views_.resize(static_cast<size_t>(height - viewRows_) + 1, nullptr);
        return;
    }
    buffer_ = MakeBuffer(0, height);
    // The buffer keeps the pool's memory alive on the compositor's side.
    wl_shm_pool_destroy(pool_);
    pool_ = nullptr;
}

ShmBuffer::~ShmBuffer() {
    if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
    for (wl_buffer* view : views_) {
        if (view != nullptr) wl_buffer_destroy(view);
    }
    if (pool_ != nullptr) wl_shm_pool_destroy(pool_);
    if (memory_ != nullptr) munmap(memory_, size_);
}

wl_buffer* ShmBuffer::MakeBuffer(int32_t top, int32_t rows) {
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool_, top * stride_, width_, rows, stride_, format_);
    static const wl_buffer_listener listener = {.release = Released};
    wl_buffer_add_listener(buffer, &listener, this);
    return buffer;
}

// Only one view of a buffer is shown at a time, so any view's release frees the memory.
wl_buffer* ShmBuffer::View(int32_t top) {
    // A reference, so that the new buffer lands in its slot. A top that is negative or past the
    // last slot makes at() throw.
    wl_buffer*& view = views_.at(static_cast<size_t>(top));
    if (view == nullptr) view = MakeBuffer(top, viewRows_);
    return view;
}

void ShmBuffer::Released(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy_ = false; }

}  // namespace wayland
