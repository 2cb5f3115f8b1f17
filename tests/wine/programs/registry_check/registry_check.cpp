// Runs one settings-store command against the current user's registry and prints the outcome
// as UTF-8 lines on stdout, for the Wine tests:
//
//   registry_check acp                          -> acp=<ANSI code page>
//   registry_check open                         -> ok (opens and releases the store)
//   registry_check read-integer NAME DEFAULT    -> value=<n>       or error=<text>
//   registry_check read-bool NAME 0|1           -> value=0|1       or error=<text>
//   registry_check read-string NAME DEFAULT     -> value=<text>    or error=<text>
//   registry_check write-integer NAME VALUE     -> ok              or error=<text>
//   registry_check write-bool NAME 0|1          -> ok              or error=<text>
//   registry_check write-string NAME TEXT       -> ok              or error=<text>
//   registry_check read-all                     -> Name=value per setting, or error=<text>
//   registry_check write-all-defaults           -> ok              or error=<text>
//
// Exit code 0 for an outcome (also an error of the store), 2 for a wrong command line.

#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "base/exception.h"
#include "settings/registry_backend.h"
#include "settings/settings_store.h"
#include "settings/settings_table.h"

namespace {

std::string ToUtf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length > 0 ? length - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::vector<std::string> Arguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(ToUtf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

void Print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

std::string FieldText(const settings::SettingRow& row, const settings::SaverSettings& values) {
    return std::visit(
        [&](auto member) -> std::string {
            const auto& field = values.*member;
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, std::string>) {
                return field;
            } else {
                return std::to_string(field);
            }
        },
        row.Member);
}

int32_t Number(const std::string& text) { return static_cast<int32_t>(std::stoll(text)); }

// Runs one command; false when the command line names none.
bool Run(const std::vector<std::string>& a, settings::SettingsStore& store) {
    using settings::kSection;
    const std::string command = a.empty() ? "" : a[0];
    if (command == "open" && a.size() == 1) {
        Print("ok");
    } else if (command == "read-integer" && a.size() == 3) {
        Print("value=" + std::to_string(store.ReadInteger(kSection, a[1], Number(a[2]))));
    } else if (command == "read-bool" && a.size() == 3) {
        Print(std::string("value=") + (store.ReadBool(kSection, a[1], a[2] != "0") ? "1" : "0"));
    } else if (command == "read-string" && a.size() == 3) {
        Print("value=" + store.ReadString(kSection, a[1], a[2]));
    } else if (command == "write-integer" && a.size() == 3) {
        store.WriteInteger(kSection, a[1], Number(a[2]));
        Print("ok");
    } else if (command == "write-bool" && a.size() == 3) {
        store.WriteBool(kSection, a[1], a[2] != "0");
        Print("ok");
    } else if (command == "write-string" && a.size() == 3) {
        store.WriteString(kSection, a[1], a[2]);
        Print("ok");
    } else if (command == "read-all" && a.size() == 1) {
        const settings::SaverSettings values = settings::ReadAllSettings(store);
        for (const settings::SettingRow& row : settings::SettingsTable()) {
            Print(std::string(row.Name) + "=" + FieldText(row, values));
        }
    } else if (command == "write-all-defaults" && a.size() == 1) {
        settings::WriteAllSettings(store, settings::DefaultSettings());
        Print("ok");
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main() {
    const std::vector<std::string> arguments = Arguments();
    if (arguments.size() == 1 && arguments[0] == "acp") {
        Print("acp=" + std::to_string(GetACP()));
        return 0;
    }
    settings::RegistryBackend backend;
    settings::SettingsStore store(backend);
    try {
        if (!Run(arguments, store)) {
            std::fputs("usage: see registry_check.cpp\n", stderr);
            return 2;
        }
    } catch (const vz::Exception& error) {
        Print("error=" + error.Message());
    } catch (const std::exception&) {
        std::fputs("bad number on the command line\n", stderr);
        return 2;
    }
    return 0;
}
