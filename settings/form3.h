#pragma once

#include <memory>

#include "ui/application.h"
#include "ui/controls.h"
#include "ui/form.h"

// The about box of the configure mode: the plane picture, the product name and version, and an
// OK button that hides it. Modeless and created hidden; it keeps its place between showings.
class TForm3 : public ui::Form {
public:
    explicit TForm3(ui::Application& application);
    ~TForm3() override;

    void BitBtn1Click();

    bool PreTranslate(MSG& message) override;

protected:
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    std::unique_ptr<ui::FormControls> controls_;
};

extern TForm3* Form3;
