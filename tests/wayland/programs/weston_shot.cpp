// A screenshot of weston's (first) output as a binary PPM, through weston's screenshooter (weston
// runs with --debug). weston-screenshooter itself writes a premultiplied PNG, which loses every
// colour of a buffer whose unused byte is 0, as the program's are; this copies the rows as they
// are and ignores that byte.
//   weston_shot OUT.ppm
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "weston-screenshooter-client-protocol.h"

namespace {

// Takes one picture of a Wayland output and writes it to a file. main connects and passes one
// State to the listeners, which fill it as events are dispatched: Global binds the interfaces,
// Mode stores the size, and the screenshooter's done event sets Done. The order matters: the
// output must be bound before it can be listened to, its size must be known before the shared
// buffer is made, and the pixels are read only after Done. WritePpm then turns the mapped words
// into the picture file.
struct State {
    wl_shm* Shm = nullptr;
    wl_output* Output = nullptr;
    weston_screenshooter* Shooter = nullptr;
    int32_t Width = 0, Height = 0;
    bool Done = false;
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto& state = *static_cast<State*>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        state.Shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && state.Output == nullptr) {
        state.Output =
            static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
    } else if (std::strcmp(interface, weston_screenshooter_interface.name) == 0) {
        state.Shooter = static_cast<weston_screenshooter*>(
            wl_registry_bind(registry, name, &weston_screenshooter_interface, 1));
    }
}

void Mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    auto& state = *static_cast<State*>(data);
    // An output may announce several modes, and only the one flagged as current gives the size of
    // the picture.
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        state.Width = width;
        state.Height = height;
    }
}

int Fail(const char* what) {
    std::fprintf(stderr, "weston_shot: %s\n", what);
    return 1;
}

bool WritePpm(const char* path, const uint32_t* words, int32_t width, int32_t height) {
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr) return false;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    // P6 wants three bytes per pixel and no padding between rows, so a width of 640 makes a row of
    // 1920 bytes.
    std::vector<unsigned char> row(size_t(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t word = words[size_t(y) * width + x];
            // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0x00336699 is
            // written as the bytes 0x33, 0x66, 0x99.
            row[3 * x] = (word >> 16) & 0xFF;
            row[3 * x + 1] = (word >> 8) & 0xFF;
            row[3 * x + 2] = word & 0xFF;
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: weston_shot OUT.ppm");
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return Fail("no compositor");
    State state;
    static const wl_registry_listener registryListener = {
        .global = Global, .global_remove = [](void*, wl_registry*, uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &state);
    // Returns once the compositor has answered everything sent so far, so Global has run for the
    // globals that exist now.
    wl_display_roundtrip(display);
    if (state.Shm == nullptr || state.Output == nullptr || state.Shooter == nullptr) {
        return Fail("no shm, output or screenshooter (is weston running with --debug?)");
    }
    static const wl_output_listener outputListener = {
        .geometry = [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                       const char*, int32_t) {},
        .mode = Mode,
        .done = [](void*, wl_output*) {},
        .scale = [](void*, wl_output*, int32_t) {},
        .name = [](void*, wl_output*, const char*) {},
        .description = [](void*, wl_output*, const char*) {},
    };
    // Binding the output makes the compositor send its modes. The listener has to be in place
    // before the next round trip dispatches them, or Mode would miss them.
    wl_output_add_listener(state.Output, &outputListener, &state);
    wl_display_roundtrip(display);
    // The upper limit also keeps the byte count within the int32_t that the pool takes: 16384 *
    // 16384 * 4 is 1073741824.
    if (state.Width <= 0 || state.Height <= 0 || state.Width > 16384 || state.Height > 16384) {
        return Fail("no output mode");
    }
    const size_t size = size_t(state.Width) * state.Height * 4;
    const int fd = memfd_create("weston_shot", MFD_CLOEXEC);
    // A new memfd is empty, so it has to grow to the full size before it is mapped and shared.
    if (fd < 0 || ftruncate(fd, off_t(size)) != 0) return Fail("no memory");
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) return Fail("no memory");
    wl_shm_pool* pool = wl_shm_create_pool(state.Shm, fd, int32_t(size));
    // The stride is exactly four bytes per pixel, which is the layout WritePpm indexes.
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, state.Width, state.Height,
                                                  state.Width * 4, WL_SHM_FORMAT_XRGB8888);
    static const weston_screenshooter_listener shooterListener = {
        .done = [](void* data, weston_screenshooter*) { static_cast<State*>(data)->Done = true; }};
    weston_screenshooter_add_listener(state.Shooter, &shooterListener, &state);
    weston_screenshooter_shoot(state.Shooter, state.Output, buffer);
    // One dispatch may deliver other events first, so wait for Done itself; a lost connection
    // gives a negative result and ends the wait.
    while (!state.Done) {
        if (wl_display_dispatch(display) < 0) return Fail("the compositor went away");
    }
    const bool written =
        WritePpm(argv[1], static_cast<const uint32_t*>(pixels), state.Width, state.Height);
    wl_buffer_destroy(buffer);
    wl_shm_pool_destroy(pool);
    munmap(pixels, size);
    close(fd);
    weston_screenshooter_destroy(state.Shooter);
    wl_output_destroy(state.Output);
    wl_shm_destroy(state.Shm);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return written ? 0 : Fail("cannot write the picture");
}
