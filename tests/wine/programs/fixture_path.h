#pragma once

#include <windows.h>

#include <cstring>
#include <string>

// Where a fixture DLL keeps its records and answers: the folder named by VZ_FIXTURE_DIR, or
// else the DLL's own folder.
inline std::string FixturePath(HMODULE self, const char* file_name) {
    char dir[MAX_PATH] = "";
    DWORD length = GetEnvironmentVariableA("VZ_FIXTURE_DIR", dir, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        GetModuleFileNameA(self, dir, MAX_PATH);
        if (char* slash = std::strrchr(dir, '\\')) *slash = '\0';
    }
    return std::string(dir) + "\\" + file_name;
}
