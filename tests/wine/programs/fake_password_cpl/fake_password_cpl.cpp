// Stands in for PASSWORD.CPL: VerifyScreenSavePwd answers what password_answer.txt in
// %VZ_FIXTURE_DIR% (or beside this DLL) says — "ANSWER [DELAY_MS]", default "1 0" — after
// pumping messages for DELAY_MS as a real password dialog's loop would, and records each call
// (the window it was given and the answer) in password_calls.txt there.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../fixture_path.h"

namespace {

HMODULE self = nullptr;

void PumpMessages(DWORD duration_ms) {
    DWORD start = GetTickCount();
    for (DWORD elapsed = 0; elapsed < duration_ms; elapsed = GetTickCount() - start) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, duration_ms - elapsed, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}

BOOL WINAPI VerifyScreenSavePwd(HWND window) {
    long answer = 1;
    long delay_ms = 0;
    if (FILE* f = std::fopen(FixturePath(self, "password_answer.txt").c_str(), "r")) {
        if (std::fscanf(f, "%ld %ld", &answer, &delay_ms) < 1) answer = 1;
        std::fclose(f);
    }
    if (delay_ms > 0) PumpMessages(static_cast<DWORD>(delay_ms));
    if (FILE* f = std::fopen(FixturePath(self, "password_calls.txt").c_str(), "a")) {
        std::fprintf(f, "hwnd=%lu answer=%ld\n",
                     static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)), answer);
        std::fclose(f);
    }
    return answer != 0;
}
}
