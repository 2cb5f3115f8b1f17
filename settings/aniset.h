#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "settings/saver_settings.h"
#include "ui/application.h"
#include "ui/common_dialogs.h"
#include "ui/controls.h"
#include "ui/form.h"

// The settings dialog of the configure mode, the application's main form: it shows the stored
// settings, lets the user change them and on OK writes all seventeen back and closes, which
// ends the program. Cancel, Esc and the close box close it without writing.
class TAniset : public ui::Form {
public:
    explicit TAniset(ui::Application& application);
    ~TAniset() override;

    void FormCreate();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void FMusicButtunClick();
    void FBackButtunClick();
    void FBitmapButtonClick();
    void KumofileClick();
    void WoodfileClick();
    void BplaneifileClick();
    void PNumScrChange();
    void KNumScrChange();
    void WNumScrChange();

    bool PreTranslate(MSG& message) override;

protected:
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    // One file picker: the filter entry it selects, the label that shows the pending path and
    // the pending path itself.
    struct FilePicker {
        int32_t FilterEntry;
        std::string_view Label;
        std::string TAniset::*Pending;
    };
    static const FilePicker kMusicPicker, kBitmapPicker, kKumoPicker, kWoodPicker, kBplanePicker;

    std::function<void()> Handler(std::string_view name);
    void ShowSettings(const settings::SaverSettings& values);
    void TakePendingValues();
    settings::SaverSettings ShownSettings() const;
    void PickFile(const FilePicker& picker);
    void ShowCount(std::string_view bar, std::string_view label);
    ui::Label& LabelNamed(std::string_view name) const;

    std::unique_ptr<ui::FormControls> controls_;
    ui::OpenDialog OpenDialog1;
    ui::ColorDialog ColorDialog1;
    // The pending values, shown by their labels and written by OK.
    std::string LMusic, LBitmap, LKumo, LWood, LBplane;
    uint32_t LBack = 0;
};

extern TAniset* Aniset;
