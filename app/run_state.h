#pragma once

#include <windows.h>

#include "app/command_line.h"

namespace app {

// Set by the start-up before any window exists; read by the saver window.
extern TRunMode RunMode;
// The window named on the command line: the preview host, or the password dialog's owner.
extern HWND PreviewWnd;
// The single-preview mutex, held until the process ends.
extern HANDLE MutexHandle;

}  // namespace app
