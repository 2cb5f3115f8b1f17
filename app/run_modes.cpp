#include "app/run_modes.h"

#include "app/change_password.h"
#include "dialog/aniset.h"
#include "dialog/form3.h"
#include "saver/saver_window.h"

namespace app {

namespace {

constexpr char kPreviewMutex[] = "ZelvoSaver";
constexpr char kSaverTitle[] = "Vedadazeraz";

// Sign-extends the 32-bit number to pointer width, the way 64-bit Windows widens window handles.
HWND ToWindow(int32_t handle) { return reinterpret_cast<HWND>(static_cast<intptr_t>(handle)); }

void StartPreview(ui::Application& application, HWND host) {
    // No task-bar button for a preview.
    ShowWindow(application.Handle(), SW_HIDE);
    ShowWindow(host, SW_SHOW);
    application.CreateForm(Form1, saver::RunContext{saver::WindowMode::Preview, host});
}

void StartSaver(ui::Application& application) {
    application.SetTitle(kSaverTitle);
    application.CreateForm(Form1, saver::RunContext{saver::WindowMode::FullScreen, nullptr});
}

void StartConfigure(ui::Application& application) {
    application.CreateForm(Aniset);
    application.CreateForm(Form3);
}

void StartChangePassword(const ModeChoice& choice) {
    ChangePassword(choice.OwnerGiven ? ToWindow(choice.PreviewWnd) : GetForegroundWindow());
}

}  // namespace

bool TakePreviewMutex() {
    if (HANDLE running = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kPreviewMutex)) {
        CloseHandle(running);
        return false;
    }
    // Never closed: the process holds the mutex until it ends.
    const HANDLE mutex = CreateMutexA(nullptr, TRUE, kPreviewMutex);
    // Two previews starting together may both miss the other's mutex; the second to create it
    // learns so here.
    return !(mutex && GetLastError() == ERROR_ALREADY_EXISTS);
}

void StartMode(ui::Application& application, const ModeChoice& choice) {
    switch (choice.RunMode) {
        case rmPreview:
            StartPreview(application, ToWindow(choice.PreviewWnd));
            break;
        case rmConfigure:
            StartConfigure(application);
            break;
        case rmSaver:
            StartSaver(application);
            break;
        case rmChangePassword:
            StartChangePassword(choice);
            break;
    }
}

}  // namespace app
