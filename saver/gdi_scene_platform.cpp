/*
 * Builds the sets of callbacks through which a scene reaches Windows: clock, surfaces, picture
 * files, screen size and desktop snapshot. CommonPlatform fills what all variants share, and each
 * GdiScenePlatform overload adds its own size and snapshot. The snapshot functions need a
 * GdiCanvas as destination, which is what the surface callbacks here create.
 */
#include "saver/gdi_scene_platform.h"

#include <ctime>

#include "base/exception.h"
#include "gfx/bitmap_file.h"
#include "gfx/gdi_canvas.h"
#include "gfx/pixel_scale.h"

namespace saver {

namespace {

int32_t ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int32_t ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

// Copies the screen's rectangle of that size from (left, top) onto dest at (0, 0).
void GrabScreen(gfx::Canvas& dest, int32_t left, int32_t top, int32_t width, int32_t height) {
    auto* surface = dynamic_cast<gfx::GdiCanvas*>(&dest);
    if (!surface) throw vz::Exception("デスクトップの取り込み先が GDI の画像ではありません");
    // The DC of the whole screen, with coordinates relative to the primary monitor's corner, so
    // left and top may be negative for a monitor left of or above it.
    HDC screen = GetDC(nullptr);
    BitBlt(surface->Dc(), 0, 0, width, height, screen, left, top, SRCCOPY);
    ReleaseDC(nullptr, screen);
}

scene::ScenePlatform CommonPlatform() {
    scene::ScenePlatform platform;
    platform.ClockSeconds = [] { return static_cast<int64_t>(std::time(nullptr)); };
    platform.MakeBlankSurface = [](int32_t width, int32_t height) {
        return std::unique_ptr<gfx::Canvas>(std::make_unique<gfx::GdiCanvas>(width, height));
    };
    platform.MakePictureSurface = [](const gfx::Image& picture) {
        return std::unique_ptr<gfx::Canvas>(std::make_unique<gfx::GdiCanvas>(picture));
    };
    platform.LoadPicture = gfx::LoadBitmapFile;
    return platform;
}

}  // namespace

scene::ScenePlatform GdiScenePlatform() {
    scene::ScenePlatform platform = CommonPlatform();
    // Passed as functions, so a changed resolution shows at the next call; the monitor overloads
    // fix the size when the platform is made.
    platform.ScreenWidth = ScreenWidth;
    platform.ScreenHeight = ScreenHeight;
    platform.GrabScreen = [](gfx::Canvas& dest) {
        GrabScreen(dest, 0, 0, ScreenWidth(), ScreenHeight());
    };
    return platform;
}

scene::ScenePlatform GdiScenePlatform(const RECT& monitor, int32_t scale) {
    scene::ScenePlatform platform = CommonPlatform();
    // A 1921 x 1080 monitor at scale 2 gives a scene of 961 x 540.
    const int32_t width = gfx::SceneLength(monitor.right - monitor.left, scale);
    const int32_t height = gfx::SceneLength(monitor.bottom - monitor.top, scale);
    platform.ScreenWidth = [width] { return width; };
    platform.ScreenHeight = [height] { return height; };
    // Captured by value, since the callback can outlive the caller's RECT.
    platform.GrabScreen = [monitor, scale](gfx::Canvas& dest) {
        GrabScreenArea(dest, monitor, scale);
    };
    return platform;
}

scene::ScenePlatform GdiScenePlatform(const RECT& monitor, std::shared_ptr<gfx::GdiCanvas> ground,
                                      int32_t scale) {
    scene::ScenePlatform platform = GdiScenePlatform(monitor, scale);
    // Replaces the snapshot set by the overload above. The shared pointer keeps the ground alive
    // as long as a copy of the callback exists.
    platform.GrabScreen = [ground = std::move(ground)](gfx::Canvas& dest) {
        dest.SetCopyMode(gfx::kSrcCopy);
        // The same rectangle on both sides, so the ground is copied without scaling and must
        // already have the scene's size.
        const gfx::Rect whole{0, 0, ground->Width(), ground->Height()};
        dest.CopyRect(whole, *ground, whole);
    };
    return platform;
}

void GrabScreenArea(gfx::Canvas& dest, const RECT& area, int32_t scale) {
    const int32_t width = area.right - area.left, height = area.bottom - area.top;
    if (scale == 1) {
        GrabScreen(dest, area.left, area.top, width, height);
        return;
    }
    auto* surface = dynamic_cast<gfx::GdiCanvas*>(&dest);
    if (!surface) throw vz::Exception("デスクトップの取り込み先が GDI の画像ではありません");
    // ShrinkToScene writes straight to memory and is not told the target's size, so a surface that
    // is too small has to be refused here.
    if (surface->Width() < gfx::SceneLength(width, scale) ||
        surface->Height() < gfx::SceneLength(height, scale)) {
        throw vz::Exception("デスクトップの取り込み先が小さすぎます");
    }
    // Grabbed at full size first, then reduced: 1920 x 1080 screen pixels at scale 2 fill 960 x
    // 540 of dest.
    gfx::GdiCanvas screen(width, height);
    GrabScreen(screen, area.left, area.top, width, height);
    gfx::ShrinkToScene(screen.Bits(), screen.Stride(), width, height, surface->Bits(),
                       surface->Stride(), scale);
}

}  // namespace saver
