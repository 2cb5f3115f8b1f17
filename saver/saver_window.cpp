#include "saver/saver_window.h"

#include <algorithm>

#include "base/exception.h"
#include "gfx/gdi_canvas.h"
#include "gfx/pixel_scale.h"
#include "saver/gdi_scene_platform.h"
#include "saver/monitor_areas.h"
#include "saver/password_switch.h"
#include "scene/scene_setup.h"
#include "settings/registry_backend.h"
#include "settings/settings_store.h"
#include "settings/settings_table.h"
#include "ui/system_library.h"

TForm1* Form1 = nullptr;

namespace {

// The child style of the preview, replacing the form's own style as a whole.
constexpr DWORD kPreviewStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

using VerifyScreenSavePwdFunction = BOOL(WINAPI*)(HWND window);

}  // namespace

TForm1::TForm1(ui::Application& application, const saver::RunContext& run)
    : ui::Form(application, L"TForm1"),
      Timer1(application, 0, false),
      MediaPlayer1(application),
      run_(run) {
    LoadDescription();
    SizeWindow();
    try {
        ReadSettings();
        MakeScenes();
    } catch (...) {
        // A window that is never built still gives the pointer back.
        FormDestroy();
        throw;
    }
}

TForm1::~TForm1() = default;

void TForm1::SizeWindow() {
    if (InSaverMode()) {
        CoverVirtualScreen();
        GetCursorPos(&StartPoint);
        ShowCursor(FALSE);
    } else if (InPreviewMode()) {
        // The outer size, border included: the part beyond the client area is cut off.
        RECT rect = {};
        GetWindowRect(run_.PreviewWnd, &rect);
        SetBounds(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    }
}

void TForm1::CoverVirtualScreen() {
    const RECT screen = saver::VirtualScreen();
    SetBounds(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top);
}

saver::MonitorScene TForm1::MakeMonitorScene(const RECT& area, int32_t scale,
                                             std::shared_ptr<gfx::GdiCanvas> ground) const {
    scene::ScenePlatform platform = saver::GdiScenePlatform();
    if (ground) {
        platform = saver::GdiScenePlatform(area, std::move(ground), scale);
    } else if (InSaverMode()) {
        platform = saver::GdiScenePlatform(area, scale);
    }
    return saver::MonitorScene(
        area, scale,
        std::make_unique<scene::FlightScene>(
            static_cast<const settings::SaverSettings&>(*this), std::move(platform),
            scene::ScenePictures{PlaneImage, KumoImage, WoodImage, BigPlaneImage, Image1}));
}

void TForm1::ListScales(const std::vector<RECT>& areas, std::vector<int32_t>& scales) const {
    std::vector<gfx::Rect> rects;
    for (const RECT& area : areas) rects.push_back({area.left, area.top, area.right, area.bottom});
    scales.clear();
    for (const gfx::MonitorScale& monitor :
         gfx::ScaleMonitors(rects, Scale, [&](size_t i) { return saver::MonitorDpi(areas[i]); })) {
        scales.push_back(monitor.Scale);
    }
}

namespace {

// The part `common` (screen pixels) of a scene's picture `from` of the monitor at `fromArea`,
// each of its pixels a fromScale x fromScale block, onto `to` of the monitor at `toArea`, pixel
// for pixel.
void PutEnlargedPart(gfx::GdiCanvas& to, const RECT& toArea, const gfx::GdiCanvas& from,
                     const RECT& fromArea, int32_t fromScale, const RECT& common) {
    const uint32_t* source = from.Bits();
    uint32_t* target = to.Bits();
    for (int32_t y = common.top; y < common.bottom; ++y) {
        const uint32_t* sourceRow =
            source + static_cast<ptrdiff_t>((y - fromArea.top) / fromScale) * from.Stride();
        uint32_t* targetRow =
            target + static_cast<ptrdiff_t>(y - toArea.top) * to.Stride() - toArea.left;
        for (int32_t x = common.left; x < common.right; ++x) {
            targetRow[x] = sourceRow[(x - fromArea.left) / fromScale];
        }
    }
}

}  // namespace

// After a display change the screen shows the saver itself where it covered it: the ground of
// a new scene comes there from the grounds of the scenes that were drawn there, so that no
// plane or cloud is frozen into it, and is black where the window lay beyond every monitor. It
// is put together at the monitor's size, then taken one pixel a block for the scene's scale.
std::shared_ptr<gfx::GdiCanvas> TForm1::GroundAfterChange(const RECT& area, int32_t scale) const {
    auto ground = std::make_shared<gfx::GdiCanvas>(area.right - area.left, area.bottom - area.top);
    saver::GrabScreenArea(*ground, area);
    const RECT window{Left(), Top(), Left() + Width(), Top() + Height()};
    RECT covered{};
    if (IntersectRect(&covered, &window, &area)) {
        ground->SetBrushColor(0x00000000);
        ground->FillRect({covered.left - area.left, covered.top - area.top,
                          covered.right - area.left, covered.bottom - area.top});
    }
    for (const saver::MonitorScene& covering : Scenes) {
        RECT common{};
        if (!covering.Scene || !covering.Scene->BackBitmap ||
            !IntersectRect(&common, &covering.Area, &area)) {
            continue;
        }
        if (covering.Scale != 1) {
            const auto* back =
                dynamic_cast<const gfx::GdiCanvas*>(covering.Scene->BackBitmap.get());
            if (back) PutEnlargedPart(*ground, area, *back, covering.Area, covering.Scale, common);
            continue;
        }
        const gfx::Rect from{common.left - covering.Area.left, common.top - covering.Area.top,
                             common.right - covering.Area.left, common.bottom - covering.Area.top};
        const gfx::Rect to{common.left - area.left, common.top - area.top, common.right - area.left,
                           common.bottom - area.top};
        ground->SetCopyMode(gfx::kSrcCopy);
        ground->CopyRect(to, *covering.Scene->BackBitmap, from);
    }
    if (scale == 1) return ground;
    auto shrunk = std::make_shared<gfx::GdiCanvas>(gfx::SceneLength(ground->Width(), scale),
                                                   gfx::SceneLength(ground->Height(), scale));
    gfx::ShrinkToScene(ground->Bits(), ground->Stride(), ground->Width(), ground->Height(),
                       shrunk->Bits(), shrunk->Stride(), scale);
    return shrunk;
}

void TForm1::MakeScenes() {
    Scenes.clear();
    if (!InSaverMode()) {
        // The preview shrinks a scene of the primary screen's size into its window.
        Scenes.push_back(MakeMonitorScene(
            {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, 1));
        return;
    }
    saver::ListMonitorAreas(followedAreas_);
    ListScales(followedAreas_, followedScales_);
    for (size_t i = 0; i < followedAreas_.size(); ++i) {
        Scenes.push_back(MakeMonitorScene(followedAreas_[i], followedScales_[i]));
    }
}

bool TForm1::MonitorsPolledChanged() {
    const DWORD now = GetTickCount();
    if (now - lastPoll_ < 1000) return false;  // unsigned: right across the counter's wrap
    lastPoll_ = now;
    return MonitorsChanged();
}

bool TForm1::MonitorsChanged() {
    saver::ListMonitorAreas(polledAreas_);
    ListScales(polledAreas_, polledScales_);
    return polledScales_ != followedScales_ ||
           !std::equal(polledAreas_.begin(), polledAreas_.end(), followedAreas_.begin(),
                       followedAreas_.end(), [](const RECT& polled, const RECT& followed) {
                           return EqualRect(&polled, &followed) != FALSE;
                       });
}

// A monitor that stays where it was at the same scale keeps its scene going; every other one
// (a new DPI included) gets a scene of its own, set up as at the start, its desktop ground taken
// before the window grows over it. The new scenes are made before any old one goes, so a failure
// leaves the saver as it was, and it is told once: the same layout is not tried again. A set-up
// error was told at the start and is not told again over a running saver.
void TForm1::FollowDisplayChange() {
    saver::ListMonitorAreas(followedAreas_);
    ListScales(followedAreas_, followedScales_);
    const auto sceneAt = [this](const RECT& area, int32_t scale) {
        return std::find_if(Scenes.begin(), Scenes.end(), [&](const saver::MonitorScene& monitor) {
            return monitor.Scene && EqualRect(&monitor.Area, &area) && monitor.Scale == scale;
        });
    };
    // Two monitors in one place (a mirror) keep one scene between them and get one new one.
    const auto keeps = [&](size_t i) {
        const RECT& area = followedAreas_[i];
        const auto same = [&](const RECT& other) { return EqualRect(&other, &area) != FALSE; };
        return sceneAt(area, followedScales_[i]) != Scenes.end() &&
               std::none_of(followedAreas_.begin(), followedAreas_.begin() + i, same);
    };
    std::vector<saver::MonitorScene> scenes(followedAreas_.size());
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (keeps(i)) continue;
        const RECT& area = followedAreas_[i];
        const int32_t scale = followedScales_[i];
        scenes[i] =
            MakeMonitorScene(area, scale, Desktop ? GroundAfterChange(area, scale) : nullptr);
        scene::SetUpScene(*scenes[i].Scene, [](const std::string&) {});
    }
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (!scenes[i].Scene)
            scenes[i] = std::move(*sceneAt(followedAreas_[i], followedScales_[i]));
    }
    Scenes = std::move(scenes);
    CoverVirtualScreen();
}

void TForm1::ReadSettings() {
    settings::RegistryBackend backend;
    settings::SettingsStore store(backend);
    static_cast<settings::SaverSettings&>(*this) = settings::ReadAllSettings(store);
}

// A failed set-up shows the error box, once however many monitors fail, and leaves the music
// off; the music plays once for all monitors.
void TForm1::FormCreate() {
    // The error box's message loop runs ticks, which must leave the scenes as they are.
    settingUp_ = true;
    bool built = true;
    for (saver::MonitorScene& monitor : Scenes) {
        const bool sceneBuilt =
            scene::SetUpScene(*monitor.Scene, [this, built](const std::string& message) {
                if (built) Owner().ShowException(vz::Exception(message));
            });
        built = built && sceneBuilt;
    }
    settingUp_ = false;
    if (built) StartMusic();
}

void TForm1::CreateParamsHook(ui::CreateParams& params) {
    // A DC of its own, kept for the window's life, so that no frame fetches and releases one.
    params.ClassStyle |= CS_OWNDC;
    if (InPreviewMode()) {
        params.Parent = run_.PreviewWnd;
        params.Style = kPreviewStyle;
    }
    Owner().SetMessageFilter([this](MSG& message, bool& handled) { AppMessage(message, handled); });
}

bool TForm1::HandleMessage(UINT message, WPARAM, LPARAM, LRESULT&) {
    if (message == WM_CREATE) {
        windowDc_ = GetDC(Handle());
    } else if (message == WM_DESTROY) {
        windowDc_ = nullptr;
    } else if (message == WM_PAINT || message == WM_DISPLAYCHANGE) {
        // The window's pixels are no longer the last frames: the next ones go whole.
        for (saver::MonitorScene& monitor : Scenes) monitor.Presenter->Invalidate();
    }
    // A monitor's new DPI (WM_DPICHANGED) is a new scale for its scene.
    if (InSaverMode() && (message == WM_DISPLAYCHANGE || message == WM_DPICHANGED)) {
        Owner().Guard([this] { FollowDisplayChange(); });
    }
    if (!InPreviewMode()) return false;
    // A preview ends with its window: when the host destroys it, or when the host's process
    // goes without destroying anything (the watch notices that).
    if (message == WM_CREATE) {
        previewWatch_ = std::make_unique<saver::PreviewWatch>(run_.PreviewWnd, Handle(),
                                                              [this] { Owner().Terminate(); });
    } else if (message == WM_DESTROY) {
        previewWatch_.reset();
        Owner().Terminate();
    }
    return false;
}

// A tick goes straight to its timer: the loop's look for the form of a message's window reads
// two window properties, each a wineserver round trip under Wine, and no timer belongs to a form.
void TForm1::AppMessage(MSG& message, bool& handled) {
    if (message.message == WM_TIMER) {
        DispatchMessageW(&message);
        handled = true;
        return;
    }
    if (message.message != WM_SYSCOMMAND) return;
    if (message.wParam == SC_CLOSE || message.wParam == SC_SCREENSAVE) handled = true;
}

// The start point is on the screen; the window's corner is the virtual screen's.
void TForm1::FormMouseMove(ui::ShiftState, int32_t x, int32_t y) {
    if (!InSaverMode()) return;
    if (Left() + x != StartPoint.x || Top() + y != StartPoint.y) Close();
}

void TForm1::FormMouseDown(ui::MouseButton, ui::ShiftState, int32_t, int32_t) {
    if (InSaverMode()) Close();
}

void TForm1::FormKeyDown(uint16_t&, ui::ShiftState) {
    if (InSaverMode()) Close();
}

void TForm1::FormCloseQuery(bool& CanClose) {
    if (!InSaverMode() || !saver::ScreenSavePasswordOn()) return;
    const ui::SystemLibrary library("PASSWORD.CPL");
    const auto verify = library.Find<VerifyScreenSavePwdFunction>("VerifyScreenSavePwd");
    if (!verify) return;
    ShowCursor(TRUE);
    if (verify(Handle())) return;
    CanClose = false;
    GetCursorPos(&StartPoint);
    ShowCursor(FALSE);
}

void TForm1::FormDestroy() { ShowCursor(TRUE); }

void TForm1::Timer1Timer() {
    // Wine announces no display change made outside it (xrandr), so the ticks look as well.
    if (InSaverMode() && !settingUp_ && MonitorsPolledChanged()) FollowDisplayChange();
    for (saver::MonitorScene& monitor : Scenes) {
        if (monitor.Scene->WorkBitmap) {
            monitor.Presenter->StepAndPresent(PresentDc(), AreaInWindow(monitor));
        }
    }
}

void TForm1::Present() {
    for (saver::MonitorScene& monitor : Scenes) {
        monitor.Presenter->PresentWhole(PresentDc(), AreaInWindow(monitor));
    }
}

// Until the window exists, or once the preview has taken it away, there is nothing to draw on.
HDC TForm1::PresentDc() const { return HandleAllocated() ? windowDc_ : nullptr; }

gfx::Rect TForm1::AreaInWindow(const saver::MonitorScene& monitor) const {
    if (!InSaverMode()) return {0, 0, Width(), Height()};
    const RECT& area = monitor.Area;
    return {area.left - Left(), area.top - Top(), area.right - Left(), area.bottom - Top()};
}
