#include "saver/saver_window.h"

#include "base/exception.h"
#include "gfx/gdi_canvas.h"
#include "saver/gdi_scene_platform.h"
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
        Scene = std::make_unique<scene::FlightScene>(
            static_cast<const settings::SaverSettings&>(*this), saver::GdiScenePlatform(),
            scene::ScenePictures{PlaneImage, KumoImage, WoodImage, BigPlaneImage, Image1});
    } catch (...) {
        // A window that is never built still gives the pointer back.
        FormDestroy();
        throw;
    }
}

TForm1::~TForm1() = default;

void TForm1::SizeWindow() {
    if (InSaverMode()) {
        SetBounds(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        GetCursorPos(&StartPoint);
        ShowCursor(FALSE);
    } else if (InPreviewMode()) {
        // The outer size, border included: the part beyond the client area is cut off.
        RECT rect = {};
        GetWindowRect(run_.PreviewWnd, &rect);
        SetBounds(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    }
}

void TForm1::ReadSettings() {
    settings::RegistryBackend backend;
    settings::SettingsStore store(backend);
    static_cast<settings::SaverSettings&>(*this) = settings::ReadAllSettings(store);
}

// A failed set-up shows the error box and leaves the music off.
void TForm1::FormCreate() {
    const bool built = scene::SetUpScene(*Scene, [this](const std::string& message) {
        Owner().ShowException(vz::Exception(message));
    });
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

void TForm1::AppMessage(MSG& message, bool& handled) {
    if (message.message != WM_SYSCOMMAND) return;
    if (message.wParam == SC_CLOSE || message.wParam == SC_SCREENSAVE) handled = true;
}

void TForm1::FormMouseMove(ui::ShiftState, int32_t x, int32_t y) {
    if (!InSaverMode()) return;
    if (x != StartPoint.x || y != StartPoint.y) Close();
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
    if (!Scene->WorkBitmap) return;
    Scene->Step();
    Present();
}

void TForm1::Present() {
    // Until the window exists, or once the preview has taken it away, there is nothing to draw on.
    if (!HandleAllocated() || !windowDc_) return;
    const auto* frame = dynamic_cast<const gfx::GdiCanvas*>(Scene->WorkBitmap.get());
    if (!frame) return;
    gfx::PresentCanvas(windowDc_, Width(), Height(), *frame);
}
