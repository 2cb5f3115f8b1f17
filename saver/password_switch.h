#pragma once

namespace saver {

// Whether the user has switched on the screen-saver password: HKEY_USERS
// ".Default\Control Panel\Desktop" "ScreenSaveUsePassword" is the REG_DWORD 1. A missing
// key or value, or a value of any other type or number, means no password is asked.
bool ScreenSavePasswordOn();

}  // namespace saver
