#include "saver/password_switch.h"

#include <windows.h>

namespace saver {

namespace {
constexpr char kDesktopKey[] = ".Default\\Control Panel\\Desktop";
constexpr char kSwitchValue[] = "ScreenSaveUsePassword";
}  // namespace

bool ScreenSavePasswordOn() {
    // Read access only: an ordinary user is refused more, which would silently drop the check.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_USERS, kDesktopKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LONG status =
        RegQueryValueExA(key, kSwitchValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value) && value == 1;
}

}  // namespace saver
