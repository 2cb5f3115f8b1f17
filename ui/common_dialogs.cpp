/*
 * Wraps the system's file and colour dialogs, copying an object's fields into the system structure
 * and, only when the user confirms, the choice back. A cancelled dialog therefore leaves the last
 * choice in place. Each run holds a ModalScope, which disables the thread's other windows and
 * enables them again when it leaves scope.
 */
#include "ui/common_dialogs.h"

#include <commdlg.h>

#include <algorithm>

#include "base/text_conversion.h"

namespace ui {

namespace {

// "a|b|c" as the dialog wants it: "a\0b\0c\0\0".
std::wstring FilterForDialog(const std::string& filter) {
    std::wstring result = vz::Widen(filter);
    std::replace(result.begin(), result.end(), L'|', L'\0');
    result.append(2, L'\0');
    return result;
}

struct DisableWalk {
    HWND Owner;
    std::vector<HWND>* Disabled;
};

BOOL CALLBACK DisableOne(HWND window, LPARAM data) {
    auto* walk = reinterpret_cast<DisableWalk*>(data);
    if (window != walk->Owner && IsWindowVisible(window) && IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        // Records only windows switched off here, so when scopes nest, the inner one does not
        // enable what the outer one disabled.
        walk->Disabled->push_back(window);
    }
    return TRUE;
}

}  // namespace

ModalScope::ModalScope(HWND owner) {
    DisableWalk walk = {owner, &disabled_};
    EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&walk));
}

ModalScope::~ModalScope() {
    for (HWND window : disabled_) {
        // A window may have been destroyed while the dialog was open.
        if (IsWindow(window)) EnableWindow(window, TRUE);
    }
}

bool OpenDialog::Execute(HWND owner) {
    const std::wstring filter = FilterForDialog(Filter);
    std::wstring file = vz::Widen(FileName);
    // The buffer carries the starting name in and the chosen path out, so it needs room far beyond
    // the current name.
    file.resize(std::max<size_t>(file.size() + 1, 32768), L'\0');

    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(FilterIndex);
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;

    ModalScope scope(owner);
    if (!GetOpenFileNameW(&dialog)) return false;
    FilterIndex = static_cast<int32_t>(dialog.nFilterIndex);
    FileName = vz::Narrow(file.c_str());
    return true;
}

ColorDialog::ColorDialog() {
    // The dialog edits this array in place, so custom colours last from one run to the next.
    std::fill(std::begin(customColors_), std::end(customColors_), RGB(255, 255, 255));
}

bool ColorDialog::Execute(HWND owner) {
    CHOOSECOLORW dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.rgbResult = Color;
    dialog.lpCustColors = customColors_;
    dialog.Flags = CC_RGBINIT;

    ModalScope scope(owner);
    if (!ChooseColorW(&dialog)) return false;
    Color = dialog.rgbResult;
    return true;
}

}  // namespace ui
