// Tells whether a screenshot of an output (a binary PPM, as grim writes with -t ppm) is the
// memory canvas's frame for the same size, settings, clock and frame number, pixel for pixel:
//   frame_check SHOT.ppm [--desktop DESKTOP.ppm] FRAME-RENDERER-OPTIONS...
// (--size, --clock, --frames, --settings, --set as for render_frames). The desktop, where
// given, is the ground the program snapshot; without it the ground is the renderer's own. With
// --figures WxH the box of that size at the lower left holds the --fps figures instead: only
// black and white, some of each. With --scale S the screenshot is the frame (of --size, the
// scene's size) shown as S x S blocks, cut at the right and bottom edges, and the desktop is
// taken one pixel a block.
// Exit code 0 when they are the same, 1 (with the first difference) when not, 2 on an error.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/exception.h"
#include "gfx/memory_canvas.h"
#include "gfx/pixel_scale.h"
#include "render_options.h"
#include "scene/flight_scene.h"
#include "scene/memory_platform.h"
#include "scene/scene_setup.h"

namespace {

gfx::Image ReadPpm(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int32_t width = 0, height = 0, maximum = 0;
    file >> magic >> width >> height >> maximum;
    file.get();
    if (!file || magic != "P6" || maximum != 255 || width <= 0 || height <= 0 || width > 16384 ||
        height > 16384) {
        throw vz::Exception("not an 8-bit binary PPM: " + path);
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(width) * height * 3);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
        throw vz::Exception("a PPM cut short: " + path);
    }
    gfx::Image image{width, height, std::vector<gfx::Color>(static_cast<size_t>(width) * height)};
    for (size_t i = 0; i < image.Pixels.size(); ++i) {
        image.Pixels[i] = bytes[3 * i] | bytes[3 * i + 1] << 8 | bytes[3 * i + 2] << 16;
    }
    return image;
}

// The ground the program takes from a desktop at its real pixels: a pixel of each block.
gfx::Image OnePixelABlock(const gfx::Image& shot, int32_t scale) {
    if (scale == 1) return shot;
    gfx::Image scene{gfx::SceneLength(shot.Width, scale), gfx::SceneLength(shot.Height, scale), {}};
    scene.Pixels.resize(size_t(scene.Width) * scene.Height);
    gfx::ShrinkToScene(shot.Pixels.data(), shot.Width, shot.Width, shot.Height, scene.Pixels.data(),
                       scene.Width, scale);
    return scene;
}

gfx::Image ExpectedFrame(const frame_renderer::RenderOptions& options, const gfx::Image* desktop) {
    scene::ScenePlatform platform =
        scene::MakeMemoryPlatform(options.Width, options.Height, options.ClockSeconds);
    if (desktop != nullptr) {
        platform.GrabScreen = [desktop](gfx::Canvas& dest) {
            gfx::MemoryCanvas shot(*desktop);
            dest.SetCopyMode(gfx::kSrcCopy);
            dest.CopyRect({0, 0, shot.Width(), shot.Height()}, shot,
                          {0, 0, shot.Width(), shot.Height()});
        };
    }
    scene::FlightScene flight(options.Settings, platform,
                              scene::LoadPictureFolder(std::string(VZ_SOURCE_DIR) + "/resources"));
    scene::SetUpScene(flight, [](const std::string&) {});
    for (int32_t i = 0; i < options.Frames; ++i) flight.Step();
    return dynamic_cast<gfx::MemoryCanvas&>(*flight.WorkBitmap).ToImage();
}

int Check(const std::vector<std::string>& args) {
    if (args.empty()) throw vz::Exception("no screenshot given");
    std::vector<std::string> renderArgs;
    std::string desktopPath;
    int32_t boxWidth = 0, boxHeight = 0, scale = 1;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--desktop" && i + 1 < args.size()) {
            desktopPath = args[++i];
        } else if (args[i] == "--figures" && i + 1 < args.size()) {
            if (std::sscanf(args[++i].c_str(), "%dx%d", &boxWidth, &boxHeight) != 2) {
                throw vz::Exception("--figures takes WxH");
            }
        } else if (args[i] == "--scale" && i + 1 < args.size()) {
            scale = std::atoi(args[++i].c_str());
            if (scale < 1 || scale > gfx::kLargestPixelScale) {
                throw vz::Exception("--scale takes 1..8");
            }
        } else {
            renderArgs.push_back(args[i]);
        }
    }
    const auto options = frame_renderer::ParseRenderOptions(renderArgs);
    const gfx::Image seen = ReadPpm(args[0]);
    gfx::Image desktop;
    if (!desktopPath.empty()) desktop = OnePixelABlock(ReadPpm(desktopPath), scale);
    const gfx::Image expected = ExpectedFrame(options, desktopPath.empty() ? nullptr : &desktop);
    if (gfx::SceneLength(seen.Width, scale) != expected.Width ||
        gfx::SceneLength(seen.Height, scale) != expected.Height) {
        std::printf("the screenshot is %dx%d, the frame %dx%d at scale %d\n", seen.Width,
                    seen.Height, expected.Width, expected.Height, scale);
        return 1;
    }
    size_t differ = 0, first = 0, white = 0, black = 0;
    for (size_t i = 0; i < seen.Pixels.size(); ++i) {
        const int32_t x = int32_t(i % seen.Width), y = int32_t(i / seen.Width);
        if (x < boxWidth && y >= seen.Height - boxHeight) {
            white += seen.Pixels[i] == 0x00FFFFFF;
            black += seen.Pixels[i] == 0;
            if (seen.Pixels[i] != 0x00FFFFFF && seen.Pixels[i] != 0 && differ++ == 0) first = i;
            continue;
        }
        if (seen.Pixels[i] != expected.At(x / scale, y / scale) && differ++ == 0) first = i;
    }
    if (boxWidth > 0 && (white == 0 || black == 0)) {
        std::printf("the figures' box holds %zu white and %zu black pixels\n", white, black);
        return 1;
    }
    if (differ == 0) return 0;
    std::printf(
        "%zu pixels differ; the first at (%zu, %zu): seen %06X, expected %06X\n", differ,
        first % seen.Width, first / seen.Width, seen.Pixels[first],
        expected.At(int32_t(first % seen.Width) / scale, int32_t(first / seen.Width) / scale));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Check(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "frame_check: %s\n", e.what());
        return 2;
    }
}
