#include "saver/gdi_scene_platform.h"

#include <windows.h>

#include <ctime>

#include "base/exception.h"
#include "gfx/bitmap_file.h"
#include "gfx/gdi_canvas.h"

namespace saver {

namespace {

int32_t ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int32_t ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

void GrabScreen(gfx::Canvas& dest) {
    auto* surface = dynamic_cast<gfx::GdiCanvas*>(&dest);
    if (!surface) throw vz::Exception("デスクトップの取り込み先が GDI の画像ではありません");
    HDC screen = GetDC(nullptr);
    BitBlt(surface->Dc(), 0, 0, ScreenWidth(), ScreenHeight(), screen, 0, 0, SRCCOPY);
    ReleaseDC(nullptr, screen);
}

}  // namespace

scene::ScenePlatform GdiScenePlatform() {
    scene::ScenePlatform platform;
    platform.ScreenWidth = ScreenWidth;
    platform.ScreenHeight = ScreenHeight;
    platform.ClockSeconds = [] { return static_cast<int64_t>(std::time(nullptr)); };
    platform.MakeBlankSurface = [](int32_t width, int32_t height) {
        return std::unique_ptr<gfx::Canvas>(std::make_unique<gfx::GdiCanvas>(width, height));
    };
    platform.MakePictureSurface = [](const gfx::Image& picture) {
        return std::unique_ptr<gfx::Canvas>(std::make_unique<gfx::GdiCanvas>(picture));
    };
    platform.LoadPicture = gfx::LoadBitmapFile;
    platform.GrabScreen = GrabScreen;
    return platform;
}

}  // namespace saver
