#include "ui/described_form.h"

#include <utility>

#include "base/exception.h"

namespace ui {

DescribedForm::DescribedForm(Application& application, std::wstring className,
                             const FormDescription& description)
    : Form(application, std::move(className)), description_(description) {
    UseMonitorDpi();
    const POINT centre = {GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2};
    scale_ = ScaleAt(centre);
    SetBorderStyle(BorderStyle::Dialog);
    SetClientSize(scale_(description.ClientWidth), scale_(description.ClientHeight));
    // Hiding keeps the place, so later showings come back where it was, also where the user
    // moved it.
    const int32_t left = (GetSystemMetrics(SM_CXSCREEN) - Width()) / 2;
    const int32_t top = (GetSystemMetrics(SM_CYSCREEN) - Height()) / 2;
    SetBounds(left, top, Width(), Height());
}

DescribedForm::~DescribedForm() = default;

void DescribedForm::BuildControls(const FormControls::HandlerLookup& handlers) {
    controls_ = std::make_unique<FormControls>(Owner(), Handle(), description_, scale_, handlers);
}

void DescribedForm::MissingHandler(std::string_view name) {
    throw vz::Exception("ハンドラ " + std::string(name) + " がありません");
}

bool DescribedForm::PreTranslate(MSG& message) {
    return controls_ && controls_->DialogKey(message);
}

bool DescribedForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return controls_ && controls_->HandleMessage(message, wParam, lParam, result);
}

}  // namespace ui
