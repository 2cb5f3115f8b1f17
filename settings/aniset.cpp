/*
 * Runs the settings dialog by binding named controls to handler methods and to fields of
 * SaverSettings. FormCreate reads the stored values, puts them in the controls and then copies the
 * paths and the colour from their labels into pending members. Bars and switches keep their state
 * in the controls themselves, while the pickers update a label and its pending member together. OK
 * gathers both sources through ShownSettings and writes the result, so a label and its member must
 * not drift apart.
 */
#include "settings/aniset.h"

#include <optional>

#include "base/exception.h"
#include "resources/aniset_form.h"
#include "settings/form3.h"
#include "settings/registry_backend.h"
#include "settings/settings_store.h"
#include "settings/settings_table.h"

TAniset* Aniset = nullptr;

namespace {

constexpr char kOpenFilter[] = "ﾋﾞｯﾄﾏｯﾌﾟ(*.bmp)|*.bmp|midﾌｧｲﾙ(*.mid)|*.mid";
// Filter entries count from 1 in the order of the description|pattern pairs in kOpenFilter, so
// reordering the pairs means changing these numbers too.
constexpr int32_t kBitmapEntry = 1;
constexpr int32_t kMidiEntry = 2;

using Handler = void (TAniset::*)();

struct HandlerBinding {
    std::string_view Name;
    Handler Method;
};

// Maps the handler names used by the form description to methods. A name asked for but not listed
// here makes TAniset::Handler throw, so a new handler needs a row as well as a method.
constexpr HandlerBinding kHandlers[] = {
    {"BitBtn1Click", &TAniset::BitBtn1Click},
    {"BitBtn2Click", &TAniset::BitBtn2Click},
    {"BitBtn3Click", &TAniset::BitBtn3Click},
    {"FMusicButtunClick", &TAniset::FMusicButtunClick},
    {"FBackButtunClick", &TAniset::FBackButtunClick},
    {"FBitmapButtonClick", &TAniset::FBitmapButtonClick},
    {"KumofileClick", &TAniset::KumofileClick},
    {"WoodfileClick", &TAniset::WoodfileClick},
    {"BplaneifileClick", &TAniset::BplaneifileClick},
    {"PNumScrChange", &TAniset::PNumScrChange},
    {"KNumScrChange", &TAniset::KNumScrChange},
    {"WNumScrChange", &TAniset::WNumScrChange},
};

// The controls that show the numbers and the switches, in the store's order. The radio
// buttons come in the order Desktop, Fills, Bitmap, so the last one stored on stays selected.
struct BarRow {
    std::string_view Control;
    // A pointer to member lets the same row serve both ways: ShowSettings reads the field through
    // it and ShownSettings assigns it.
    int32_t settings::SaverSettings::*Value;
};

constexpr BarRow kBars[] = {
    {"BackSpeed", &settings::SaverSettings::BSpeed},
    {"PNumScr", &settings::SaverSettings::PNum},
    {"KNumScr", &settings::SaverSettings::KNum},
    {"WNumScr", &settings::SaverSettings::WNum},
};

struct SwitchRow {
    std::string_view Control;
    bool settings::SaverSettings::*Value;
};

constexpr SwitchRow kSwitches[] = {
    {"DesktopSet", &settings::SaverSettings::Desktop},
    {"FillsSet", &settings::SaverSettings::Fills},
    {"BitmapSet", &settings::SaverSettings::Bitmap},
    {"WoodSet", &settings::SaverSettings::Wood},
    {"KumoSet", &settings::SaverSettings::Kumo},
    {"BigplaneSet", &settings::SaverSettings::Bigplane},
    {"MusicSet", &settings::SaverSettings::Music},
};

void CenterOnScreen(ui::Form& form) {
    // Half of the space left over goes on each side: a form 400 wide on a screen of 1024 starts at
    // 312.
    const int32_t left = (GetSystemMetrics(SM_CXSCREEN) - form.Width()) / 2;
    const int32_t top = (GetSystemMetrics(SM_CYSCREEN) - form.Height()) / 2;
    form.SetBounds(left, top, form.Width(), form.Height());
}

}  // namespace

// Each picker ties a filter entry, a label and a pending member together, so that the one PickFile
// can serve all five buttons.
const TAniset::FilePicker TAniset::kMusicPicker = {kMidiEntry, "LMusicLabel", &TAniset::LMusic};
const TAniset::FilePicker TAniset::kBitmapPicker = {kBitmapEntry, "LBitmapLabel",
                                                    &TAniset::LBitmap};
const TAniset::FilePicker TAniset::kKumoPicker = {kBitmapEntry, "LKumoLabel", &TAniset::LKumo};
const TAniset::FilePicker TAniset::kWoodPicker = {kBitmapEntry, "LWoodLabel", &TAniset::LWood};
const TAniset::FilePicker TAniset::kBplanePicker = {kBitmapEntry, "LBplaneLabel",
                                                    &TAniset::LBplane};

TAniset::TAniset(ui::Application& application) : ui::Form(application, L"TAniset") {
    const ui::FormDescription& description = resources::AnisetForm();
    SetBorderStyle(ui::BorderStyle::Dialog);
    SetClientSize(ui::ScaleForDpi(description.ClientWidth),
                  ui::ScaleForDpi(description.ClientHeight));
    // Centring uses the form's width and height, so it has to come after the client size is set.
    CenterOnScreen(*this);
    controls_ =
        std::make_unique<ui::FormControls>(application, Handle(), description,
                                           [this](std::string_view name) { return Handler(name); });
    OpenDialog1.Filter = kOpenFilter;
    // FormCreate is only hooked up here; constructing the form does not read the settings yet.
    OnCreate = [this] { FormCreate(); };
}

TAniset::~TAniset() = default;

// Within the class this name hides the Handler alias declared at the top of the file.
std::function<void()> TAniset::Handler(std::string_view name) {
    for (const HandlerBinding& binding : kHandlers) {
        // The method pointer is copied, but the form is held as a bare this, so the returned
        // function must not be called once the form is gone.
        if (binding.Name == name) return [this, method = binding.Method] { (this->*method)(); };
    }
    throw vz::Exception("ハンドラ " + std::string(name) + " がありません");
}

// The null check covers messages that arrive before the constructor has built controls_.
bool TAniset::PreTranslate(MSG& message) { return controls_ && controls_->DialogKey(message); }

bool TAniset::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return controls_ && controls_->HandleMessage(message, wParam, lParam, result);
}

ui::Label& TAniset::LabelNamed(std::string_view name) const {
    return controls_->Get<ui::Label>(name);
}

// The reads stop at the first failing one. The values not read show their defaults, so that
// what the dialog shows is exactly what OK would store; the failure is then reported.
void TAniset::FormCreate() {
    settings::SaverSettings values = settings::DefaultSettings();
    std::optional<vz::Exception> failure;
    {
        // The store works on the backend, so the backend is declared first and destroyed last. The
        // block ends both before the controls are filled.
        settings::RegistryBackend backend;
        settings::SettingsStore store(backend);
        try {
            for (const settings::SettingRow& row : settings::SettingsTable()) {
                settings::ReadSetting(store, row, values);
            }
        } catch (const vz::Exception& error) {
            failure = error;
        }
    }
    ShowSettings(values);
    // Must follow ShowSettings, since it reads the labels back.
    TakePendingValues();
    // Thrown only now, so that a failed read still leaves a filled dialog and pending values that
    // match it.
    if (failure) throw *failure;
}

void TAniset::ShowSettings(const settings::SaverSettings& values) {
    for (const BarRow& bar : kBars) {
        controls_->Get<ui::ScrollBar>(bar.Control).SetPosition(values.*bar.Value);
    }
    for (const SwitchRow& item : kSwitches) {
        controls_->Get<ui::CheckControl>(item.Control).SetChecked(values.*item.Value);
    }
    LabelNamed("LMusicLabel").SetText(values.LMusic);
    LabelNamed("LBackLabel").SetColor(values.LBack);
    LabelNamed("LBitmapLabel").SetText(values.LBitmap);
    LabelNamed("LKumoLabel").SetText(values.LKumo);
    LabelNamed("LWoodLabel").SetText(values.LWood);
    LabelNamed("LBplaneLabel").SetText(values.LBplane);
    // A bar already at its design position has not changed, yet its label shows it too.
    PNumScrChange();
    KNumScrChange();
    WNumScrChange();
}

// Without this step the pending members would stay empty, and OK would overwrite the stored paths
// and colour of a user who picked nothing.
void TAniset::TakePendingValues() {
    LBitmap = LabelNamed("LBitmapLabel").Text();
    LMusic = LabelNamed("LMusicLabel").Text();
    LBack = LabelNamed("LBackLabel").Color();
    LKumo = LabelNamed("LKumoLabel").Text();
    LWood = LabelNamed("LWoodLabel").Text();
    LBplane = LabelNamed("LBplaneLabel").Text();
}

// Four bars, seven switches and six pending members make up the seventeen settings. A field added
// to SaverSettings but not handled here would be written by OK with its initial value, whatever
// was stored before.
settings::SaverSettings TAniset::ShownSettings() const {
    settings::SaverSettings values;
    for (const BarRow& bar : kBars) {
        values.*bar.Value = controls_->Get<ui::ScrollBar>(bar.Control).Position();
    }
    for (const SwitchRow& item : kSwitches) {
        values.*item.Value = controls_->Get<ui::CheckControl>(item.Control).Checked();
    }
    values.LMusic = LMusic;
    values.LBack = LBack;
    values.LBitmap = LBitmap;
    values.LKumo = LKumo;
    values.LWood = LWood;
    values.LBplane = LBplane;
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
    // Reached only when the writes have succeeded, and after the block has destroyed the store and
    // the backend.
    Close();
}

void TAniset::BitBtn2Click() { Close(); }

void TAniset::BitBtn3Click() {
    // With no Form3 the button does nothing.
    if (Form3) Form3->Show();
}

// Choosing a file changes only the label and the pending member; the store is not touched until
// OK. Cancelling the file dialog leaves both as they were.
void TAniset::PickFile(const FilePicker& picker) {
    OpenDialog1.FilterIndex = picker.FilterEntry;
    if (!OpenDialog1.Execute(Handle())) return;
    LabelNamed(picker.Label).SetText(OpenDialog1.FileName);
    this->*picker.Pending = OpenDialog1.FileName;
}

void TAniset::FMusicButtunClick() { PickFile(kMusicPicker); }
void TAniset::FBitmapButtonClick() { PickFile(kBitmapPicker); }
void TAniset::KumofileClick() { PickFile(kKumoPicker); }
void TAniset::WoodfileClick() { PickFile(kWoodPicker); }
void TAniset::BplaneifileClick() { PickFile(kBplanePicker); }

void TAniset::FBackButtunClick() {
    // Cancelling keeps the earlier colour in both the label and LBack.
    if (!ColorDialog1.Execute(Handle())) return;
    LabelNamed("LBackLabel").SetColor(ColorDialog1.Color);
    LBack = ColorDialog1.Color;
}

// Shows the bar's position as plain decimal text, so position 12 reads "12".
void TAniset::ShowCount(std::string_view bar, std::string_view label) {
    LabelNamed(label).SetText(std::to_string(controls_->Get<ui::ScrollBar>(bar).Position()));
}

// These run on a bar's change and also straight from ShowSettings. The label numbers do not follow
// the order of the bars: KNumScr goes with Label9 and WNumScr with Label8.
void TAniset::PNumScrChange() { ShowCount("PNumScr", "Label7"); }
void TAniset::KNumScrChange() { ShowCount("KNumScr", "Label9"); }
void TAniset::WNumScrChange() { ShowCount("WNumScr", "Label8"); }
