// Runs the flight scene off-screen and writes its frames as PNG files.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/exception.h"
#include "gfx/memory_canvas.h"
#include "gfx/png_file.h"
#include "gfx/rgb_file.h"
#include "render_options.h"
#include "scene/flight_scene.h"
#include "scene/memory_platform.h"
#include "scene/scene_setup.h"

namespace {

using Clock = std::chrono::steady_clock;

// Pads the number to four digits so that names sort in frame order up to 9999: frame 7 as "png"
// becomes frame_0007.png. A larger number just takes more digits, and the longest int32_t still
// fits the 32 characters.
std::string FramePath(const std::string& dir, int32_t frame, const char* extension) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.%s", frame, extension);
    return (std::filesystem::path(dir) / name).string();
}

void SaveFrame(const frame_renderer::RenderOptions& options, int32_t frame,
               const gfx::Image& image) {
    if (options.Format == frame_renderer::FrameFormat::Rgb) {
        gfx::SaveRgbFile(FramePath(options.OutputDir, frame, "rgb"), image);
    } else {
        gfx::SavePngFile(FramePath(options.OutputDir, frame, "png"), image);
    }
}

// Returns the exit code: 0 once the frames have run, 2 when the scene has no work bitmap. Other
// failures leave as exceptions, which main reports.
int Run(const frame_renderer::RenderOptions& options) {
    const std::string resources = options.ResourcesDir.empty()
                                      ? std::string(VZ_SOURCE_DIR) + "/resources"
                                      : options.ResourcesDir;
    const auto start = Clock::now();
    scene::FlightScene flight(
        options.Settings,
        scene::MakeMemoryPlatform(options.Width, options.Height, options.ClockSeconds),
        scene::LoadPictureFolder(resources));
    // Like the saver window, a failing set-up is shown and the frames are drawn all the same;
    // only a scene without its frame (no memory for it) has nothing to write.
    scene::SetUpScene(flight, [](const std::string& message) {
        std::fprintf(stderr, "render_frames: set-up stopped: %s.\n", message.c_str());
    });
    if (!flight.WorkBitmap) return 2;
    const double setUpMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Comes after the bitmap check, so a run that stops there leaves no new folder behind.
    std::filesystem::create_directories(options.OutputDir);
    double stepMs = 0;
    int32_t written = 0;
    for (int32_t frame = 1; frame <= options.Frames; ++frame) {
        const auto stepStart = Clock::now();
        flight.Step();
        // Adds up the time of Step alone; converting and writing the frame stay out of the printed
        // figure.
        stepMs += std::chrono::duration<double, std::milli>(Clock::now() - stepStart).count();
        // With 10 frames and Every at 4 this writes frames 4, 8 and 10. A last frame that is also
        // a multiple of Every is written once.
        if (frame % options.Every == 0 || frame == options.Frames) {
            // Cast by reference, so a bitmap of another class throws std::bad_cast instead of
            // giving a null pointer.
            const auto& work = dynamic_cast<const gfx::MemoryCanvas&>(*flight.WorkBitmap);
            SaveFrame(options, frame, work.ToImage());
            ++written;
        }
    }
    // Zero frames are allowed and skip the loop, hence the guard on the division.
    std::printf("set-up %.1f ms, %d frame steps %.1f ms (%.2f ms each), %d frame files in %s\n",
                setUpMs, options.Frames, stepMs, options.Frames > 0 ? stepMs / options.Frames : 0.0,
                written, options.OutputDir.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const auto options =
            frame_renderer::ParseRenderOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.Help) {
            std::fputs(frame_renderer::kRenderUsage, stdout);
            return 0;
        }
        // Inside the try block as well, so a vz::Exception from the run prints the usage text just
        // as one from parsing does.
        return Run(options);
    } catch (const vz::Exception& e) {
        std::fprintf(stderr, "render_frames: %s.\n%s", e.what(), frame_renderer::kRenderUsage);
        return 2;
    } catch (const std::exception& e) {
        // Typically a screen too large for this machine's memory.
        std::fprintf(stderr, "render_frames: %s.\n", e.what());
        return 2;
    }
}
