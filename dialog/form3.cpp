/*
 * A form whose BitBtn1Click handler closes it; the settings dialog shows it through the Form3
 * pointer once that is set.
 */
#include "dialog/form3.h"

#include "dialog/form3_description.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(ui::Application& application)
    : ui::DescribedForm(application, L"TForm3", dialog::Form3Form()) {
    BuildControls([this](std::string_view name) -> std::function<void()> {
        if (name == "BitBtn1Click") return [this] { BitBtn1Click(); };
        MissingHandler(name);
    });
}

void TForm3::BitBtn1Click() { Close(); }
