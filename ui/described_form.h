#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "ui/application.h"
#include "ui/controls.h"
#include "ui/dpi_scale.h"
#include "ui/form.h"
#include "ui/form_description.h"

namespace ui {

// A dialog-style form whose controls come from a form description: its client size is the
// description's, scaled for the DPI of the monitor it opens on (the primary screen, where it is
// centred before its first showing), and its dialog keys and control messages go to its
// controls.
class DescribedForm : public Form {
public:
    bool PreTranslate(MSG& message) override;

protected:
    DescribedForm(Application& application, std::wstring className,
                  const FormDescription& description);
    ~DescribedForm() override;

    // Makes the controls; called by the form's constructor once its own members exist, as the
    // handlers are bound to them.
    void BuildControls(const FormControls::HandlerLookup& handlers);
    FormControls& Controls() const { return *controls_; }
    // The error of a description naming a handler the form does not have.
    [[noreturn]] static void MissingHandler(std::string_view name);

    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    const FormDescription& description_;
    DpiScale scale_;
    std::unique_ptr<FormControls> controls_;
};

}  // namespace ui
