#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "gfx/image.h"
#include "saver/preview_watch.h"
#include "scene/flight_scene.h"
#include "settings/saver_settings.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/media_player.h"
#include "ui/timer.h"

namespace saver {

// What the start-up tells the saver window: full screen, or a child of the preview window.
enum class WindowMode { FullScreen, Preview };

struct RunContext {
    WindowMode Mode = WindowMode::FullScreen;
    HWND PreviewWnd = nullptr;  // the host window of a preview
};

}  // namespace saver

// The saver window: full screen in the saver mode, a child of the preview window in the preview
// mode. It holds the seventeen settings as its own fields (read once, in the constructor), owns
// the scene and draws a frame of it on every tick of Timer1.
class TForm1 : public ui::Form, public settings::SaverSettings {
public:
    TForm1(ui::Application& application, const saver::RunContext& run);
    ~TForm1() override;

    // Components, in the order of the form description.
    ui::Timer Timer1;
    gfx::Image PlaneImage;
    ui::MediaPlayer MediaPlayer1;
    gfx::Image Image1;
    gfx::Image KumoImage;
    gfx::Image BigPlaneImage;
    gfx::Image WoodImage;

    // Where the pointer stood when the saver mode started, or when a password was last refused.
    POINT StartPoint{};
    // Everything the frame step moves and draws, including BackBitmap and WorkBitmap.
    std::unique_ptr<scene::FlightScene> Scene;

    void FormCreate();
    void Timer1Timer();
    void FormKeyDown(uint16_t& key, ui::ShiftState shift);
    void FormMouseMove(ui::ShiftState shift, int32_t x, int32_t y);
    void FormDestroy();
    void FormMouseDown(ui::MouseButton button, ui::ShiftState shift, int32_t x, int32_t y);
    void FormCloseQuery(bool& CanClose);
    void AppMessage(MSG& message, bool& handled);
    void StartMusic();
    // Puts the last composed frame on the window: the second half of Timer1Timer.
    void Present();

protected:
    void CreateParamsHook(ui::CreateParams& params) override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    // Builds the form from its description: properties, component settings, pictures, bindings.
    void LoadDescription();
    void SizeWindow();
    void ReadSettings();
    bool InSaverMode() const { return run_.Mode == saver::WindowMode::FullScreen; }
    bool InPreviewMode() const { return run_.Mode == saver::WindowMode::Preview; }

    saver::RunContext run_;
    std::unique_ptr<saver::PreviewWatch> previewWatch_;
    HDC windowDc_ = nullptr;  // the window's own DC (CS_OWNDC), released with the window
};

// The saver window of this run; set before its constructor runs.
extern TForm1* Form1;
