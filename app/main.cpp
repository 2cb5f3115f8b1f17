// The entry point: command line, single-preview guard, the windows of the mode, the message
// loop, and the error trap around them.
#include <windows.h>

#include "app/command_line.h"
#include "app/run_modes.h"
#include "base/exception.h"
#include "ui/application.h"

namespace {

constexpr int kRefused = -1;

bool IsAnsiLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    const auto choice =
        app::ChooseRunMode(app::SplitCommandLine(GetCommandLineA(), IsAnsiLeadByte));
    if (!choice) return kRefused;
    if (choice->RunMode == app::rmPreview && !app::TakePreviewMutex()) return kRefused;

    ui::Application& application = ui::Application::Instance();
    try {
        application.Initialize(instance);
        app::StartMode(application, *choice);
        application.Run();
    } catch (const vz::Exception& error) {
        application.ShowException(error);
    }
    application.DestroyForms();
    return 0;
}
