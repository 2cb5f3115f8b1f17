/*
 * Builds a dialog window from a resource description, sized for the display's DPI and centred on
 * the primary screen. The controls made from that description then get first look at messages, and
 * the button's handler, looked up by name, closes the form.
 */
#include "settings/form3.h"

#include "base/exception.h"
#include "resources/form3_form.h"

TForm3* Form3 = nullptr;

namespace {

void CenterOnScreen(ui::Form& form) {
    const int32_t left = (GetSystemMetrics(SM_CXSCREEN) - form.Width()) / 2;
    const int32_t top = (GetSystemMetrics(SM_CYSCREEN) - form.Height()) / 2;
    form.SetBounds(left, top, form.Width(), form.Height());
}

}  // namespace

TForm3::TForm3(ui::Application& application) : ui::Form(application, L"TForm3") {
    const ui::FormDescription& description = resources::Form3Form();
    SetBorderStyle(ui::BorderStyle::Dialog);
    SetClientSize(ui::ScaleForDpi(description.ClientWidth),
                  ui::ScaleForDpi(description.ClientHeight));
    // Centred before its first showing; hiding keeps the place, so later showings come back
    // where it was, also where the user moved it.
    CenterOnScreen(*this);
    // The lookup turns a handler name into a callable and throws for a name it does not know, so
    // each further handler needs its own line here.
    controls_ = std::make_unique<ui::FormControls>(
        application, Handle(), description, [this](std::string_view name) -> std::function<void()> {
            if (name == "BitBtn1Click") return [this] { BitBtn1Click(); };
            throw vz::Exception("ハンドラ " + std::string(name) + " がありません");
        });
}

TForm3::~TForm3() = default;

void TForm3::BitBtn1Click() { Close(); }

// The pointer is null until the constructor assigns it; a message arriving earlier counts as not
// handled.
bool TForm3::PreTranslate(MSG& message) { return controls_ && controls_->DialogKey(message); }

bool TForm3::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return controls_ && controls_->HandleMessage(message, wParam, lParam, result);
}
