#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/gdi_canvas.h"
#include "gfx/image.h"
#include "saver/frame_presenter.h"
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

// One monitor's share of the saver: where the monitor lies on the screen, the scene drawn there
// at its size divided by its pixel scale, and how its frames reach the window.
struct MonitorScene {
    MonitorScene() = default;
    MonitorScene(const RECT& area, int32_t scale, std::unique_ptr<scene::FlightScene> scene)
        : Area(area),
          Scale(scale),
          Scene(std::move(scene)),
          Presenter(std::make_unique<FramePresenter>(*Scene, scale)) {}

    RECT Area{};        // screen pixels
    int32_t Scale = 1;  // every scene pixel a Scale x Scale block of the screen
    std::unique_ptr<scene::FlightScene> Scene;
    std::unique_ptr<FramePresenter> Presenter;  // of *Scene
};

}  // namespace saver

// The saver window: over the whole virtual screen in the saver mode, a child of the preview
// window in the preview mode. It holds the seventeen settings and the pixel scale as its own
// fields (read once, in the constructor), owns the scenes and draws a frame of each on every
// tick of Timer1.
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
    // Everything the frame step moves and draws, BackBitmap and WorkBitmap included: in the
    // saver mode one scene per monitor at that monitor's size, in the preview one scene at the
    // primary screen's size.
    std::vector<saver::MonitorScene> Scenes;

    void FormCreate();
    void Timer1Timer();
    void FormKeyDown(uint16_t& key, ui::ShiftState shift);
    void FormMouseMove(ui::ShiftState shift, int32_t x, int32_t y);
    void FormDestroy();
    void FormMouseDown(ui::MouseButton button, ui::ShiftState shift, int32_t x, int32_t y);
    void FormCloseQuery(bool& CanClose);
    void AppMessage(MSG& message, bool& handled);
    void StartMusic();
    // Puts the last frames whole on the window again, as they were shown.
    void Present();
    // Makes the scenes anew over the monitors as they are now, from the settings fields; they
    // are set up by FormCreate.
    void MakeScenes();

protected:
    void CreateParamsHook(ui::CreateParams& params) override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    // Builds the form from its description: properties, component settings, pictures, bindings.
    void LoadDescription();
    void SizeWindow();
    void CoverVirtualScreen();
    HDC PresentDc() const;
    // Where a scene goes in the window: its monitor's place, or the whole preview.
    gfx::Rect AreaInWindow(const saver::MonitorScene& monitor) const;
    void ReadSettings();
    // A scene for the monitor at `area` at `scale`; its ground is the desktop there, or
    // `ground` (at the scene's size) if given.
    saver::MonitorScene MakeMonitorScene(const RECT& area, int32_t scale,
                                         std::shared_ptr<gfx::GdiCanvas> ground = nullptr) const;
    // Each monitor's pixel scale: the stored Scale, or that of the monitor's DPI.
    void ListScales(const std::vector<RECT>& areas, std::vector<int32_t>& scales) const;
    bool MonitorsChanged();
    // Looks at the monitors at most once a second, the cost of asking being far above a tick's.
    bool MonitorsPolledChanged();
    void FollowDisplayChange();
    std::shared_ptr<gfx::GdiCanvas> GroundAfterChange(const RECT& area, int32_t scale) const;
    bool InSaverMode() const { return run_.Mode == saver::WindowMode::FullScreen; }
    bool InPreviewMode() const { return run_.Mode == saver::WindowMode::Preview; }

    saver::RunContext run_;
    std::unique_ptr<saver::PreviewWatch> previewWatch_;
    HDC windowDc_ = nullptr;           // the window's own DC (CS_OWNDC), released with the window
    std::vector<RECT> followedAreas_;  // the monitors the scenes were last made for
    std::vector<int32_t> followedScales_;  // and their scales
    std::vector<RECT> polledAreas_;        // the monitors as the last tick found them
    std::vector<int32_t> polledScales_;
    bool settingUp_ = false;  // FormCreate is going through the scenes
    DWORD lastPoll_ = 0;      // GetTickCount of the last look at the monitors
};

// The saver window of this run; set before its constructor runs.
extern TForm1* Form1;
