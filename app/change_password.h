#pragma once

#include <windows.h>

namespace app {

// Hands the screen-saver password change to the system's changer, PwdChangePasswordA of
// MPR.DLL, with "SCRSAVE", the owner window, 0, 0, and waits for it. A missing library or
// entry point changes nothing and reports nothing.
void ChangePassword(HWND owner);

}  // namespace app
