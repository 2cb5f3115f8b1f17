// Stands in for MPR.DLL: PwdChangePasswordA records how it was called, one line per call, in
// mpr_calls.txt inside %VZ_FIXTURE_DIR% (or beside this DLL when that is unset), and returns 0.
// The WNet functions are stubs for the Wine DLLs that import them from mpr.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../fixture_path.h"

namespace {

HMODULE self = nullptr;

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}

DWORD WINAPI PwdChangePasswordA(LPCSTR provider, HWND owner, DWORD value1, DWORD value2) {
    if (FILE* f = std::fopen(FixturePath(self, "mpr_calls.txt").c_str(), "a")) {
        std::fprintf(f, "provider=%s owner=%lu value1=%lu value2=%lu\n",
                     provider ? provider : "(null)",
                     static_cast<unsigned long>(reinterpret_cast<uintptr_t>(owner)),
                     static_cast<unsigned long>(value1), static_cast<unsigned long>(value2));
        std::fclose(f);
    }
    return 0;
}

DWORD WINAPI WNetGetUniversalNameW(LPCWSTR, DWORD, LPVOID, LPDWORD) { return ERROR_NOT_SUPPORTED; }
DWORD WINAPI WNetCachePassword(LPSTR, WORD, LPSTR, WORD, BYTE, WORD) { return ERROR_NOT_SUPPORTED; }
DWORD WINAPI WNetGetCachedPassword(LPSTR, WORD, LPSTR, LPWORD, BYTE) { return ERROR_NOT_SUPPORTED; }
DWORD WINAPI WNetConnectionDialog(HWND, DWORD) { return ERROR_NOT_SUPPORTED; }
DWORD WINAPI WNetDisconnectDialog(HWND, DWORD) { return ERROR_NOT_SUPPORTED; }
DWORD WINAPI WNetGetLastErrorW(LPDWORD error, LPWSTR, DWORD, LPWSTR, DWORD) {
    if (error) *error = 0;
    return ERROR_NOT_SUPPORTED;
}
}
