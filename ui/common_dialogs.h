#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// While a modal window of the thread is open, the thread's other visible windows are disabled,
// so that neither a form nor the about box beside it responds; the owner is left to the modal
// window itself, which disables it and gives it the activation back at its end.
class ModalScope {
public:
    explicit ModalScope(HWND owner);
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    std::vector<HWND> disabled_;
};

// The file-open dialog. Filter is "name|pattern|name|pattern..." (UTF-8); FilterIndex counts
// the entries from 1; FileName is the file last chosen, which the next run of the dialog starts
// with.
class OpenDialog {
public:
    std::string Filter;
    int32_t FilterIndex = 1;
    std::string FileName;

    // Runs the dialog modally over owner; true when the user confirmed a file (a full path).
    bool Execute(HWND owner);
};

// The colour dialog. It opens on Color, the colour last confirmed in it (black at first).
class ColorDialog {
public:
    ColorDialog();

    uint32_t Color = 0;  // 0x00BBGGRR

    // Runs the dialog modally over owner; true when the user confirmed a colour.
    bool Execute(HWND owner);

private:
    COLORREF customColors_[16];
};

}  // namespace ui
