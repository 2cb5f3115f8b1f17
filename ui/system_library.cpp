/*
 * Loads a library by a path built from the system directory and leaves module_ null when either
 * step fails.
 */
#include "ui/system_library.h"

namespace ui {

namespace {

std::string SystemDirectory() {
    char path[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    // A result of MAX_PATH or more is the size needed, not a length written.
    if (length == 0 || length >= MAX_PATH) return {};
    return std::string(path, length);
}

}  // namespace

SystemLibrary::SystemLibrary(const std::string& fileName) {
    const std::string directory = SystemDirectory();
    if (directory.empty()) return;
    module_ = LoadLibraryA((directory + "\\" + fileName).c_str());
}

SystemLibrary::~SystemLibrary() {
    if (module_) FreeLibrary(module_);
}

}  // namespace ui
