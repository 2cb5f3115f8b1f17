// Runs one scripted drawing on a GdiCanvas and on a MemoryCanvas and prints, per step, how many
// pixels differ; then the whole flight scene on both kinds of surface. Exit code 0 when nothing
// differs. Usage: gdi_canvas_check RESOURCES_DIR
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "base/exception.h"
#include "gfx/gdi_canvas.h"
#include "gfx/memory_canvas.h"
#include "scene/flight_scene.h"
#include "scene/memory_platform.h"
#include "scene/scene_setup.h"
#include "scene/sprite_cell.h"

namespace {

// Compares two kinds of canvas by making the same drawings on both and counting the pixels that
// differ. CheckCanvasOperations drives pairs of surfaces through fills, copies and sprite drawing;
// CheckScene steps two flight scenes that differ only in their platform. Both pass their images to
// Report, which prints a line per step and adds to this total, and main turns the total into the
// exit code. Drawings build on what earlier steps left, so a difference in one step can show again
// in the counts of later ones.
int totalMismatches = 0;

// A picture in which neighbouring pixels differ in every channel, with pure black and white
// columns, so that AND and OR show any error.
gfx::Image TestPicture(int32_t width, int32_t height) {
    gfx::Image image{width, height, std::vector<gfx::Color>(size_t(width) * height)};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Each channel is masked to eight bits so that it wraps instead of spilling into the
            // next. For x = 2, y = 1 the parts are 85, 33 and 29, which gives 0x001D2155.
            gfx::Color c = (x * 37 + y * 11) & 0xFF;
            c |= ((x * 5 + y * 23) & 0xFF) << 8;
            c |= ((x * 13 ^ y * 7) & 0xFF) << 16;
            // Columns 0, 7, 14 and so on turn black, and 1, 8, 15 and so on white. A black source
            // clears under AND and changes nothing under OR; a white one does the reverse.
            if (x % 7 == 0) c = 0;
            if (x % 7 == 1) c = 0x00FFFFFF;
            image.Pixels[size_t(y) * width + x] = c;
        }
    }
    return image;
}

void Report(const char* step, const gfx::Image& gdi, const gfx::Image& memory) {
    int mismatches = 0;
    if (gdi.Width != memory.Width || gdi.Height != memory.Height) {
        // Images of unequal size cannot be compared index by index, so they count as one very
        // large mismatch.
        mismatches = 1 << 30;
    } else {
        for (size_t i = 0; i < gdi.Pixels.size(); ++i)
            mismatches += gdi.Pixels[i] != memory.Pixels[i];
    }
    std::printf("%s mismatches=%d\n", step, mismatches);
    totalMismatches += mismatches;
}

// The same drawing on a pair of surfaces of each kind.
struct Pair {
    gfx::GdiCanvas gdi;
    gfx::MemoryCanvas memory;

    // Runs the drawing once per kind, with target and source of the same kind, so a GDI surface is
    // never mixed with a memory one.
    void Do(const std::function<void(gfx::Canvas&, gfx::Canvas&)>& draw, Pair& source) {
        draw(gdi, source.gdi);
        draw(memory, source.memory);
    }
    void Check(const char* step) { Report(step, gdi.ToImage(), memory.ToImage()); }
};

void CheckCanvasOperations() {
    const gfx::Image picture = TestPicture(40, 30);
    Pair sheet{gfx::GdiCanvas(picture), gfx::MemoryCanvas(picture)};
    Pair dest{gfx::GdiCanvas(64, 48), gfx::MemoryCanvas(64, 48)};
    dest.Check("blank");
    sheet.Check("picture");

    dest.Do(
        [](gfx::Canvas& d, gfx::Canvas&) {
            // Both rectangles reach past the 64 by 48 surface, the first on the left and bottom,
            // the second on the top and right, so clipping is compared too.
            d.SetBrushColor(0x00336699);
            d.FillRect({-10, 5, 30, 100});
            d.SetBrushColor(0x00FF00FF);
            d.FillRect({50, -3, 70, 20});
        },
        sheet);
    dest.Check("fill");

    // The destination is not cleared between the modes, so AND and OR have the pixels of the
    // earlier passes to combine with.
    for (const auto& [name, op] : {std::pair{"copy-srccopy", gfx::kSrcCopy},
                                   {"copy-srcand", gfx::kSrcAnd},
                                   {"copy-srcpaint", gfx::kSrcPaint}}) {
        dest.Do(
            [op = op](gfx::Canvas& d, gfx::Canvas& s) {
                d.SetCopyMode(op);
                // Inside, and sticking out on the left, top, right, bottom; a source partly
                // outside.
                const int32_t spots[][2] = {{10, 8},  {-15, 3}, {5, -12},
                                            {45, 20}, {12, 35}, {-30, -25}};
                for (const auto& spot : spots) {
                    // Source and target are both 20 by 15, so nothing is stretched. The last spot
                    // ends at (-10, -10), wholly outside the surface.
                    d.CopyRect({spot[0], spot[1], spot[0] + 20, spot[1] + 15}, s, {3, 2, 23, 17});
                }
                // These two sources overhang the 40 by 30 picture, first at its top left and then
                // at its bottom right corner.
                d.CopyRect({0, 0, 10, 10}, s, {-5, -5, 5, 5});
                d.CopyRect({30, 30, 40, 40}, s, {35, 25, 45, 35});
            },
            sheet);
        dest.Check(name);
    }

    dest.Do(
        [](gfx::Canvas& d, gfx::Canvas& s) {
            scene::TSpriteCell cell;
            scene::InitCell(cell, s, 0, 0, 20, 0, 20, 30);
            // The spots come to (-12, -11), (7, -2) and (50, 20), as the division drops the
            // fraction: 7 / 2 - 5 is -2.
            for (int32_t x : {-12, 7, 50}) scene::DrawCell(cell, d, x, x / 2 - 5);
        },
        sheet);
    dest.Check("drawcell");
}

scene::ScenePlatform GdiPlatform(int32_t width, int32_t height) {
    // Starts from the same platform, with the same arguments, as the memory scene and replaces
    // just the surface makers and the screen grab, so a difference in the pictures points to the
    // canvas.
    scene::ScenePlatform platform = scene::MakeMemoryPlatform(width, height, 1700000000);
    platform.MakeBlankSurface = [](int32_t w, int32_t h) {
        return std::make_unique<gfx::GdiCanvas>(w, h);
    };
    platform.MakePictureSurface = [](const gfx::Image& image) {
        return std::make_unique<gfx::GdiCanvas>(image);
    };
    // The memory platform's desktop, drawn through a memory canvas, put onto the GDI surface.
    platform.GrabScreen = [width, height](gfx::Canvas& dest) {
        // The size is captured by value because this runs after GdiPlatform has returned.
        gfx::Image desktop{width, height, std::vector<gfx::Color>(size_t(width) * height)};
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                desktop.Pixels[size_t(y) * width + x] =
                    scene::SyntheticDesktopColor(x, y, width, height);
            }
        }
        gfx::GdiCanvas source(desktop);
        // Set the mode explicitly, since a mode left on the target would blend the desktop with
        // what is there.
        dest.SetCopyMode(gfx::kSrcCopy);
        dest.CopyRect({0, 0, width, height}, source, {0, 0, width, height});
    };
    return platform;
}

void CheckScene(const std::string& resources, bool desktop) {
    const int32_t width = 640, height = 480;
    settings::SaverSettings settings = scene::FullSceneSettings();
    settings.BSpeed = 13;
    settings.Desktop = desktop;
    const scene::ScenePictures pictures = scene::LoadPictureFolder(resources);
    scene::FlightScene onGdi(settings, GdiPlatform(width, height), pictures);
    scene::FlightScene onMemory(settings, scene::MakeMemoryPlatform(width, height, 1700000000),
                                pictures);
    onGdi.SetUp();
    onMemory.SetUp();
    const auto gdiImage = [&] {
        // The cast is on a reference, so a surface of another kind throws std::bad_cast instead of
        // being compared. The bitmap is looked up anew on each call.
        return dynamic_cast<gfx::GdiCanvas&>(*onGdi.WorkBitmap).ToImage();
    };
    const auto memoryImage = [&] {
        return dynamic_cast<gfx::MemoryCanvas&>(*onMemory.WorkBitmap).ToImage();
    };
    Report(desktop ? "scene-desktop-ground" : "scene-tile-ground",
           dynamic_cast<gfx::GdiCanvas&>(*onGdi.BackBitmap).ToImage(),
           dynamic_cast<gfx::MemoryCanvas&>(*onMemory.BackBitmap).ToImage());
    for (int frame = 1; frame <= 40; ++frame) {
        // Both scenes advance in lockstep, and frames 10, 20, 30 and 40 are compared.
        onGdi.Step();
        onMemory.Step();
        if (frame % 10 == 0) {
            const std::string step = std::string("scene-frame-") + std::to_string(frame);
            Report(step.c_str(), gdiImage(), memoryImage());
        }
    }
    // The one-to-one presentation copies the frame unchanged.
    gfx::GdiCanvas window(width, height, 0);
    gfx::PresentCanvas(window.Dc(), width, height,
                       dynamic_cast<gfx::GdiCanvas&>(*onGdi.WorkBitmap));
    Report("present-one-to-one", window.ToImage(), memoryImage());
    gfx::GdiCanvas preview(152, 112, 0);
    gfx::PresentCanvas(preview.Dc(), 152, 112, dynamic_cast<gfx::GdiCanvas&>(*onGdi.WorkBitmap));
    // The shrunken picture has no memory counterpart, so its corner is only printed and does not
    // count towards the total.
    std::printf("present-shrink corner=%06x\n", preview.Pixel(0, 0));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gdi_canvas_check RESOURCES_DIR\n");
        return 2;
    }
    try {
        CheckCanvasOperations();
        CheckScene(argv[1], false);
        CheckScene(argv[1], true);
    } catch (const vz::Exception& e) {
        std::printf("error %s\n", e.what());
        // An error exits with 2, which keeps it apart from 1, the code for differing pixels.
        return 2;
    }
    std::printf("total mismatches=%d\n", totalMismatches);
    std::fflush(stdout);
    return totalMismatches == 0 ? 0 : 1;
}
