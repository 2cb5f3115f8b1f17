#include "app/change_password.h"

#include "saver/system_library.h"

namespace app {

namespace {
using PwdChangePasswordFunction = DWORD(WINAPI*)(LPCSTR provider, HWND owner, DWORD, LPVOID);
}  // namespace

void ChangePassword(HWND owner) {
    const saver::SystemLibrary library("MPR.DLL");
    if (const auto change = library.Find<PwdChangePasswordFunction>("PwdChangePasswordA")) {
        change("SCRSAVE", owner, 0, nullptr);
    }
}

}  // namespace app
