#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "settings/saver_settings.h"
#include "ui/application.h"
#include "ui/common_dialogs.h"
#include "ui/controls.h"
#include "ui/described_form.h"

// The settings dialog of the configure mode, the application's main form: it shows the stored
// settings, lets the user change them and on OK writes all seventeen back and closes, which
// ends the program. Cancel, Esc and the close box close it without writing.
class TAniset : public ui::DescribedForm {
public:
    explicit TAniset(ui::Application& application);

    void FormCreate();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void FBackButtunClick();
    void PNumScrChange();
    void KNumScrChange();
    void WNumScrChange();

    // One of the five file buttons: its handler, the label that shows the pending path, the
    // filter entry the file dialog opens on and the setting the path is for.
    struct FilePicker {
        std::string_view Handler;
        std::string_view Label;
        int32_t FilterEntry;
        std::string settings::SaverSettings::*Value;
    };
    void PickFile(const FilePicker& picker);

private:
    std::function<void()> Handler(std::string_view name);
    void ShowSettings(const settings::SaverSettings& values);
    void TakePendingValues();
    settings::SaverSettings ShownSettings() const;
    void ShowCount(std::string_view bar, std::string_view label);
    ui::Label& LabelNamed(std::string_view name) const;

    ui::OpenDialog OpenDialog1;
    ui::ColorDialog ColorDialog1;
    // The paths and the colour as the labels show them, written by OK with the bars and the
    // switches.
    settings::SaverSettings pending_;
};

extern TAniset* Aniset;
