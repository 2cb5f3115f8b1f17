#include "dialog/aniset.h"

#include <optional>

#include "base/exception.h"
#include "dialog/aniset_description.h"
#include "dialog/form3.h"
#include "settings/registry_backend.h"
#include "settings/settings_store.h"
#include "settings/settings_table.h"

TAniset* Aniset = nullptr;

namespace {

constexpr char kOpenFilter[] = "ﾋﾞｯﾄﾏｯﾌﾟ(*.bmp)|*.bmp|midﾌｧｲﾙ(*.mid)|*.mid";
constexpr int32_t kBitmapEntry = 1;
constexpr int32_t kMidiEntry = 2;

using Handler = void (TAniset::*)();

struct HandlerBinding {
    std::string_view Name;
    Handler Method;
};

constexpr HandlerBinding kHandlers[] = {
    {"BitBtn1Click", &TAniset::BitBtn1Click},   {"BitBtn2Click", &TAniset::BitBtn2Click},
    {"BitBtn3Click", &TAniset::BitBtn3Click},   {"FBackButtunClick", &TAniset::FBackButtunClick},
    {"PNumScrChange", &TAniset::PNumScrChange}, {"KNumScrChange", &TAniset::KNumScrChange},
    {"WNumScrChange", &TAniset::WNumScrChange},
};

using settings::SaverSettings;

constexpr TAniset::FilePicker kPickers[] = {
    {"FMusicButtunClick", "LMusicLabel", kMidiEntry, &SaverSettings::LMusic},
    {"FBitmapButtonClick", "LBitmapLabel", kBitmapEntry, &SaverSettings::LBitmap},
    {"KumofileClick", "LKumoLabel", kBitmapEntry, &SaverSettings::LKumo},
    {"WoodfileClick", "LWoodLabel", kBitmapEntry, &SaverSettings::LWood},
    {"BplaneifileClick", "LBplaneLabel", kBitmapEntry, &SaverSettings::LBplane},
};

constexpr char kColourLabel[] = "LBackLabel";

// The controls that show the numbers and the switches, in the store's order. The radio
// buttons come in the order Desktop, Fills, Bitmap, so the last one stored on stays selected.
struct BarRow {
    std::string_view Control;
    int32_t SaverSettings::*Value;
};

constexpr BarRow kBars[] = {
    {"BackSpeed", &SaverSettings::BSpeed},
    {"PNumScr", &SaverSettings::PNum},
    {"KNumScr", &SaverSettings::KNum},
    {"WNumScr", &SaverSettings::WNum},
};

struct SwitchRow {
    std::string_view Control;
    bool SaverSettings::*Value;
};

constexpr SwitchRow kSwitches[] = {
    {"DesktopSet", &SaverSettings::Desktop}, {"FillsSet", &SaverSettings::Fills},
    {"BitmapSet", &SaverSettings::Bitmap},   {"WoodSet", &SaverSettings::Wood},
    {"KumoSet", &SaverSettings::Kumo},       {"BigplaneSet", &SaverSettings::Bigplane},
    {"MusicSet", &SaverSettings::Music},
};

}  // namespace

TAniset::TAniset(ui::Application& application)
    : ui::DescribedForm(application, L"TAniset", dialog::AnisetForm()) {
    BuildControls([this](std::string_view name) { return Handler(name); });
    OpenDialog1.Filter = kOpenFilter;
    OnCreate = [this] { FormCreate(); };
}

std::function<void()> TAniset::Handler(std::string_view name) {
    for (const HandlerBinding& binding : kHandlers) {
        if (binding.Name == name) return [this, method = binding.Method] { (this->*method)(); };
    }
    for (const FilePicker& picker : kPickers) {
        if (picker.Handler == name) return [this, &picker] { PickFile(picker); };
    }
    MissingHandler(name);
}

ui::Label& TAniset::LabelNamed(std::string_view name) const {
    return Controls().Get<ui::Label>(name);
}

// The reads stop at the first failing one. The values not read show their defaults, so that
// what the dialog shows is exactly what OK would store; the failure is then reported.
void TAniset::FormCreate() {
    settings::SaverSettings values = settings::DefaultSettings();
    std::optional<vz::Exception> failure;
    {
        settings::RegistryBackend backend;
        settings::SettingsStore store(backend);
        failure = settings::ReadSettingsUntilFailure(store, values);
    }
    ShowSettings(values);
    TakePendingValues();
    if (failure) throw *failure;
}

void TAniset::ShowSettings(const settings::SaverSettings& values) {
    for (const BarRow& bar : kBars) {
        Controls().Get<ui::ScrollBar>(bar.Control).SetPosition(values.*bar.Value);
    }
    for (const SwitchRow& item : kSwitches) {
        Controls().Get<ui::CheckControl>(item.Control).SetChecked(values.*item.Value);
    }
    for (const FilePicker& picker : kPickers) {
        LabelNamed(picker.Label).SetText(values.*picker.Value);
    }
    LabelNamed(kColourLabel).SetColor(values.LBack);
    // A bar already at its design position has not changed, yet its label shows it too.
    PNumScrChange();
    KNumScrChange();
    WNumScrChange();
}

void TAniset::TakePendingValues() {
    for (const FilePicker& picker : kPickers) {
        pending_.*picker.Value = LabelNamed(picker.Label).Text();
    }
    pending_.LBack = LabelNamed(kColourLabel).Color();
}

settings::SaverSettings TAniset::ShownSettings() const {
    settings::SaverSettings values = pending_;
    for (const BarRow& bar : kBars) {
        values.*bar.Value = Controls().Get<ui::ScrollBar>(bar.Control).Position();
    }
    for (const SwitchRow& item : kSwitches) {
        values.*item.Value = Controls().Get<ui::CheckControl>(item.Control).Checked();
    }
    return values;
}

// A failing write leaves the ones before it written and the dialog open, so OK may be
// pressed again.
void TAniset::BitBtn1Click() {
    {
        settings::RegistryBackend backend;
        settings::SettingsStore store(backend);
        settings::WriteAllSettings(store, ShownSettings());
    }
    Close();
}

void TAniset::BitBtn2Click() { Close(); }

void TAniset::BitBtn3Click() {
    if (Form3) Form3->Show();
}

// A path the store would not give back as it is (a character outside the ANSI code page) is
// refused here, before anything is written, so that OK stores all seventeen settings or fails
// before the first.
void TAniset::PickFile(const FilePicker& picker) {
    const std::string previous = OpenDialog1.FileName;
    OpenDialog1.FilterIndex = picker.FilterEntry;
    if (!OpenDialog1.Execute(Handle())) return;
    if (!settings::RegistryBackend::CanHold(OpenDialog1.FileName)) {
        const std::string refused = OpenDialog1.FileName;
        OpenDialog1.FileName = previous;
        throw vz::Exception("ファイル '" + refused +
                            "' の名前はこのシステムの文字コードで保存できないため、選べません");
    }
    LabelNamed(picker.Label).SetText(OpenDialog1.FileName);
    pending_.*picker.Value = OpenDialog1.FileName;
}

void TAniset::FBackButtunClick() {
    if (!ColorDialog1.Execute(Handle())) return;
    LabelNamed(kColourLabel).SetColor(ColorDialog1.Color);
    pending_.LBack = ColorDialog1.Color;
}

void TAniset::ShowCount(std::string_view bar, std::string_view label) {
    LabelNamed(label).SetText(std::to_string(Controls().Get<ui::ScrollBar>(bar).Position()));
}

void TAniset::PNumScrChange() { ShowCount("PNumScr", "Label7"); }
void TAniset::KNumScrChange() { ShowCount("KNumScr", "Label9"); }
void TAniset::WNumScrChange() { ShowCount("WNumScr", "Label8"); }
