/*
 * Carries out the chosen mode: StartMode passes control to one starter, which creates windows on
 * the application or, for a password change, calls the changer and creates none. For a preview,
 * PreviewWnd must be set before StartMode, because StartPreview takes the host from the shared run
 * state and not from the choice.
 */
#include "app/run_modes.h"

#include "app/change_password.h"
#include "app/run_state.h"
#include "dialog/aniset.h"
#include "dialog/form3.h"
#include "saver/saver_window.h"

namespace app {

namespace {

constexpr char kPreviewMutex[] = "ZelvoSaver";
constexpr char kSaverTitle[] = "Vedadazeraz";

// Sign-extends the 32-bit number to pointer width, the way 64-bit Windows widens window handles.
HWND ToWindow(int32_t handle) { return reinterpret_cast<HWND>(static_cast<intptr_t>(handle)); }

void StartPreview(ui::Application& application) {
    // No task-bar button for a preview.
    ShowWindow(application.Handle(), SW_HIDE);
    ShowWindow(PreviewWnd, SW_SHOW);
    application.CreateForm(Form1, saver::RunContext{saver::WindowMode::Preview, PreviewWnd});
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
    // OwnerGiven decides, not a test for zero, so /a 0 keeps a null owner instead of taking the
    // foreground window.
    PreviewWnd = choice.OwnerGiven ? ToWindow(choice.PreviewWnd) : GetForegroundWindow();
    ChangePassword(PreviewWnd);
}

}  // namespace

bool TakePreviewMutex() {
    // Opening succeeds only if the mutex exists already. The handle is closed at once so that this
    // process does not keep the other preview's mutex alive.
    if (HANDLE running = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kPreviewMutex)) {
        CloseHandle(running);
        return false;
    }
    MutexHandle = CreateMutexA(nullptr, TRUE, kPreviewMutex);
    // Two previews starting together may both miss the other's mutex; the second to create it
    // learns so here.
    return !(MutexHandle && GetLastError() == ERROR_ALREADY_EXISTS);
}

void StartMode(ui::Application& application, const ModeChoice& choice) {
    switch (choice.RunMode) {
        case rmPreview:
            StartPreview(application);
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
