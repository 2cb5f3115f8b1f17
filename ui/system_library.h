#pragma once

#include <windows.h>

#include <string>

namespace ui {

// A library of the operating system, loaded from the system directory by its full path so
// that a file of the same name beside the program can never stand in for it. Released when
// the object goes.
class SystemLibrary {
public:
    explicit SystemLibrary(const std::string& fileName);
    ~SystemLibrary();
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    bool Loaded() const { return module_ != nullptr; }

    // The named entry point as a function pointer of type F; null when the library did not
    // load or has no such entry.
    template <class F>
    F Find(const char* name) const {
        if (!module_) return nullptr;
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

private:
    HMODULE module_ = nullptr;
};

}  // namespace ui
