#pragma once

#include <windows.h>

#include <string>

#include "settings/store_backend.h"

namespace settings {

// The store backend of the program: the current user's branch of the Windows registry,
// reached through the ANSI functions. Texts are converted between the program's UTF-8 and
// the ANSI code page at this boundary.
class RegistryBackend : public StoreBackend {
public:
    RegistryBackend() = default;
    ~RegistryBackend() override;
    RegistryBackend(const RegistryBackend&) = delete;
    RegistryBackend& operator=(const RegistryBackend&) = delete;

    // Whether a text comes back from the store as it was written: the ANSI code page holds
    // every character of it exactly.
    static bool CanHold(const std::string& text);

    bool OpenKey(const std::string& key) override;
    void CloseKey() override;
    StoredValue ReadValue(const std::string& section, const std::string& name) override;
    WriteStatus WriteText(const std::string& section, const std::string& name,
                          const std::string& text) override;

private:
    HKEY key_ = nullptr;
};

}  // namespace settings
