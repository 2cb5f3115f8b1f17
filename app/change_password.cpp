/*
 * Finds the password changer by name at run time instead of importing it; the library object
 * outlives the call made through its pointer.
 */
#include "app/change_password.h"

#include "ui/system_library.h"

namespace app {

namespace {
using PwdChangePasswordFunction = DWORD(WINAPI*)(LPCSTR provider, HWND owner, DWORD, LPVOID);
}  // namespace

void ChangePassword(HWND owner) {
    const ui::SystemLibrary library("MPR.DLL");
    if (const auto change = library.Find<PwdChangePasswordFunction>("PwdChangePasswordA")) {
        change("SCRSAVE", owner, 0, nullptr);
    }
}

}  // namespace app
