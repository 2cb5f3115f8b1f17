// Builds a form's controls from its description (FormControls of ui/controls.h).
#include <algorithm>

#include "base/exception.h"
#include "base/text_conversion.h"
#include "gfx/resource_picture.h"
#include "ui/application.h"
#include "ui/controls.h"

namespace ui {

namespace {

// Substitutes for the Japanese Gothic face of the forms, best first, for systems without it.
constexpr const wchar_t* kFallbackFaces[] = {L"MS UI Gothic", L"IPAPGothic", L"Meiryo",
                                             L"MS Gothic", L"IPAGothic"};

// Enumeration callback for FaceInstalled: being called at all proves that the face exists, so it
// just raises the flag that `found` points to.
int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    // Zero stops the enumeration, as one match is enough.
    return 0;
}

// Asks GDI for the face with the Shift-JIS character set, so a font that is installed but lacks
// that set counts as missing.
bool FaceInstalled(const std::wstring& face) {
    LOGFONTW query = {};
    query.lfCharSet = SHIFTJIS_CHARSET;
    // Cuts a longer name to 31 characters plus the terminator, the most that lfFaceName holds.
    lstrcpynW(query.lfFaceName, face.c_str(), LF_FACESIZE);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &query, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

// The wanted face wins when it is installed; otherwise the first installed one in kFallbackFaces
// is taken.
std::wstring InstalledFace(const std::wstring& wanted) {
    if (FaceInstalled(wanted)) return wanted;
    for (const wchar_t* face : kFallbackFaces) {
        if (FaceInstalled(face)) return face;
    }
    return wanted;  // the font mapper then picks the closest Shift-JIS face it has
}

struct WindowKind {
    const wchar_t* ClassName;
    DWORD Style;
};

// Maps a row to a system window class and style. BS_NOTIFY makes the buttons send BN_SETFOCUS and
// BN_KILLFOCUS, which HandleMessage needs to keep the default button's look current.
WindowKind KindOf(const ControlDescription& row) {
    switch (row.Kind) {
        case ControlKind::GroupBox:
            // Without WS_CLIPCHILDREN the group box could paint over the controls placed inside
            // it.
            return {L"BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN};
        case ControlKind::Label:
            return {L"STATIC", SS_LEFT | SS_NOPREFIX};
        case ControlKind::ScrollBar:
            return {L"SCROLLBAR", SBS_HORZ};
        case ControlKind::RadioButton:
            // Not an automatic style: the system does not move the mark on a click, so the program
            // has to set it. The same goes for BS_CHECKBOX below.
            return {L"BUTTON", BS_RADIOBUTTON | BS_NOTIFY};
        case ControlKind::CheckBox:
            return {L"BUTTON", BS_CHECKBOX | BS_NOTIFY};
        case ControlKind::Button:
            return {L"BUTTON", BS_PUSHBUTTON | BS_NOTIFY};
        case ControlKind::BitmapButton:
            return {L"BUTTON", BS_OWNERDRAW | BS_NOTIFY};
        case ControlKind::Picture:
            return {L"STATIC", SS_BITMAP};
    }
    return {L"STATIC", 0};
}

constexpr int32_t kGlyphSpacing = 4;

// A whole .bmp file stored as RCDATA, as a bitmap of the screen's format; null when missing.
HBITMAP LoadPictureResource(HINSTANCE instance, const char* name) {
    const std::span<const uint8_t> data = gfx::ResourceData(instance, name);
    const uint8_t* bytes = data.data();
    const size_t size = data.size();
    // Both headers must fit before either is read: 14 + 40 = 54 bytes at least.
    if (!bytes || size < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return nullptr;
    const auto* file = reinterpret_cast<const BITMAPFILEHEADER*>(bytes);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes + sizeof(BITMAPFILEHEADER));
    // The file must begin with the letters BM, and its pixels must start inside the resource.
    if (file->bfType != 0x4D42 || file->bfOffBits >= size) return nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, bytes + file->bfOffBits,
                                    info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// A glyph holds one square image, or a row of them (normal, disabled); each image is scaled on
// its own so that the row stays square images at any DPI.
SIZE ScaledGlyphSize(const BITMAP& info, DpiScale scale) {
    // A 45x15 glyph is a row of 3 images. At 120 DPI each becomes 19x19 and the row 57x19, while
    // scaling the whole width at once would give 56 and break the division into squares. A width
    // that is no multiple of the height counts as one image.
    const int32_t count =
        info.bmHeight > 0 && info.bmWidth % info.bmHeight == 0 ? info.bmWidth / info.bmHeight : 1;
    return {count * scale(info.bmWidth / count), scale(info.bmHeight)};
}

// The picture at the form's scale; at 96 DPI the picture itself.
HBITMAP ScalePicture(HBITMAP bitmap, ControlKind kind, DpiScale scale) {
    // Takes over `bitmap`: the caller goes on with the returned handle alone, which is either the
    // same bitmap or a scaled copy whose source has been deleted.
    BITMAP info = {};
    if (scale.Unscaled() || !bitmap || !GetObjectW(bitmap, sizeof(info), &info)) return bitmap;
    const bool glyph = kind == ControlKind::BitmapButton;
    const SIZE size =
        glyph ? ScaledGlyphSize(info, scale) : SIZE{scale(info.bmWidth), scale(info.bmHeight)};
    // A picture is smoothed at 144 DPI but not at 192, where each pixel becomes a 2x2 block. A
    // glyph is not smoothed at any scale.
    HBITMAP scaled = ScaledBitmap(bitmap, size.cx, size.cy, !glyph && !scale.Whole());
    // When the copy fails, the picture is shown at its original size rather than not at all.
    if (!scaled) return bitmap;
    DeleteObject(bitmap);
    return scaled;
}

// Colour is left out of the key because it is no part of a GDI font: two descriptions that differ
// only in colour share one handle.
std::string FontKey(const FontDescription& font) {
    return std::string(font.Face) + "/" + std::to_string(font.Height);
}

}  // namespace

// Builds the controls in table order, then what depends on the full set: the tab order and the
// default button's look. A row whose parent comes later in the table makes Find throw.
FormControls::FormControls(Application& application, HWND form, const FormDescription& description,
                           DpiScale scale, const HandlerLookup& handlers)
    : application_(application), form_(form), description_(description), scale_(scale) {
    for (const ControlDescription& row : description.Controls) {
        HWND parent = row.Parent.empty() ? form_ : Find(row.Parent).Handle();
        controls_.push_back(Build(row, parent));
        Control& control = *controls_.back();
        if (!row.OnClick.empty()) {
            // The name is looked up once, here. The binding keeps a copy of the handler but only a
            // reference to the application, which must therefore outlive the controls.
            std::function<void()> handler = handlers(row.OnClick);
            control.OnClick = [&application, handler] { application.Guard(handler); };
        }
    }
    BuildTabOrder();
    UpdateDefaultLook();
}

FormControls::~FormControls() {
    // Children go before their parents.
    while (!controls_.empty()) controls_.pop_back();
    // The fonts go after the controls that were given them, since WM_SETFONT does not hand the
    // font over to the window.
    for (auto& [key, font] : fonts_) DeleteObject(font);
}

// Returns the first control of that name and throws when there is none, so callers need no null
// check.
Control& FormControls::Find(std::string_view name) const {
    for (const auto& control : controls_) {
        if (control->Description().Name == name) return *control;
    }
    throw vz::Exception("コントロール " + std::string(name) + " がありません");
}

// Creates each font on first request and keeps it in fonts_, which owns it until the destructor.
// Callers must not delete the handle.
HFONT FormControls::FontFor(const FontDescription& font) {
    const std::string key = FontKey(font);
    if (auto found = fonts_.find(key); found != fonts_.end()) return found->second;
    LOGFONTW logical = {};
    // A negative height asks for the character height instead of the cell height: 12 pixels at 144
    // DPI give -18.
    logical.lfHeight = -scale_(font.Height);
    logical.lfWeight = FW_NORMAL;
    logical.lfCharSet = SHIFTJIS_CHARSET;
    logical.lfQuality = DEFAULT_QUALITY;
    logical.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    lstrcpynW(logical.lfFaceName, InstalledFace(vz::Widen(font.Face)).c_str(), LF_FACESIZE);
    HFONT created = CreateFontIndirectW(&logical);
    fonts_.emplace(key, created);
    return created;
}

// Creates the system window at the form's scale, gives it its font, then wraps it in the class for
// its kind. Only creation failure throws; a picture that does not load is passed on as null.
std::unique_ptr<Control> FormControls::Build(const ControlDescription& row, HWND parent) {
    const WindowKind kind = KindOf(row);
    const DWORD style = WS_CHILD | WS_VISIBLE | kind.Style;
    HWND window =
        CreateWindowExW(0, kind.ClassName, vz::Widen(row.Text).c_str(), style, scale_(row.Left),
                        scale_(row.Top), scale_(row.Width), scale_(row.Height), parent, nullptr,
                        application_.ModuleInstance(), nullptr);
    if (!window)
        throw vz::Exception("コントロール " + std::string(row.Name) + " の作成に失敗しました");
    const FontDescription& font = row.Font ? *row.Font : description_.Font;
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(font)), FALSE);
    switch (row.Kind) {
        case ControlKind::GroupBox:
            return std::make_unique<GroupBox>(row, window);
        case ControlKind::Label: {
            const COLORREF text =
                font.WindowTextColor ? GetSysColor(COLOR_WINDOWTEXT) : RGB(0, 0, 0);
            return std::make_unique<Label>(row, window, text);
        }
        case ControlKind::ScrollBar:
            return std::make_unique<ScrollBar>(row, window);
        case ControlKind::RadioButton:
        case ControlKind::CheckBox: {
            auto control = std::make_unique<CheckControl>(row, window);
            // For these kinds Position is the initial state: anything but 0 means checked.
            control->SetChecked(row.Position != 0);
            return control;
        }
        case ControlKind::BitmapButton:
            return std::make_unique<BitmapButton>(row, window, LoadPicture(row),
                                                  scale_(kGlyphSpacing));
        case ControlKind::Picture:
            return std::make_unique<Picture>(row, window, LoadPicture(row));
        case ControlKind::Button:
            break;
    }
    return std::make_unique<Control>(row, window);
}

HBITMAP FormControls::LoadPicture(const ControlDescription& row) const {
    if (!row.Picture) return nullptr;
    return ScalePicture(LoadPictureResource(application_.ModuleInstance(), row.Picture), row.Kind,
                        scale_);
}

// Fills tabOrder_ with a flat list that MoveFocus walks. With A (0), a group box (1) holding X (0)
// and Y (1), and B (2), the list is A, X, Y, B.
void FormControls::BuildTabOrder() {
    // Depth first: the form's tab stops and group boxes by their place, a group box's tab stops
    // at its own place.
    std::function<void(std::string_view)> add = [&](std::string_view parent) {
        std::vector<Control*> level;
        for (const auto& control : controls_) {
            const ControlDescription& row = control->Description();
            // This also drops a group box with a negative TabOrder, and with it every tab stop
            // inside, as the recursion does not reach them.
            if (row.Parent == parent && row.TabOrder >= 0) level.push_back(control.get());
        }
        // Stable, so rows with equal TabOrder keep their order in the table.
        std::stable_sort(level.begin(), level.end(), [](Control* a, Control* b) {
            return a->Description().TabOrder < b->Description().TabOrder;
        });
        for (Control* control : level) {
            if (control->Description().Kind == ControlKind::GroupBox) {
                add(control->Description().Name);
            } else {
                tabOrder_.push_back(control);
            }
        }
    };
    add("");
}

Control* FormControls::ButtonWithRole(ButtonRole role) const {
    for (const auto& control : controls_) {
        if (control->Description().Role == role) return control.get();
    }
    return nullptr;
}

// Moves the focus and remembers the window, so that WM_ACTIVATE can return to it.
void FormControls::FocusControl(HWND window) {
    SetFocus(window);
    lastFocus_ = window;
    UpdateDefaultLook();
}

// `losingFocus` is the window named by a BN_KILLFOCUS notice. If GetFocus still reports it, the
// form is treated as having no focused control.
void FormControls::UpdateDefaultLook(HWND losingFocus) {
    HWND focus = GetFocus();
    Control* focused = focus == losingFocus ? nullptr : Control::FromWindow(focus);
    const bool otherButton = focused && focused->IsButton();
    for (const auto& control : controls_) {
        if (auto* button = dynamic_cast<BitmapButton*>(control.get())) {
            const bool isDefault = button->Description().Role == ButtonRole::Default;
            // The default button gives up its look while another button has the focus, because
            // Enter then clicks that other button (see DialogKey).
            button->SetDefaultLook(isDefault && (!otherButton || focused == button));
        }
    }
}

// Steps through tabOrder_ with wrap-around and stops at the first control that is enabled and
// visible.
void FormControls::MoveFocus(bool forward) {
    if (tabOrder_.empty()) return;
    const auto count = static_cast<int32_t>(tabOrder_.size());
    auto current = std::find_if(tabOrder_.begin(), tabOrder_.end(),
                                [](Control* c) { return c->Handle() == GetFocus(); });
    // With the focus outside the list, the start lies just past one end: of 3 stops, forward goes
    // from -1 to 0 and backward from 3 to 2.
    int32_t index = current == tabOrder_.end() ? (forward ? -1 : count)
                                               : static_cast<int32_t>(current - tabOrder_.begin());
    // At most one full round, so the focus stays put when no control can take it.
    for (int32_t step = 0; step < count; ++step) {
        index = (index + (forward ? 1 : -1) + count) % count;
        Control* next = tabOrder_[static_cast<size_t>(index)];
        if (next->Enabled() && IsWindowVisible(next->Handle())) {
            FocusControl(next->Handle());
            return;
        }
    }
}

// Returns true when the key was used up; on false the caller should let the message go its normal
// way.
bool FormControls::DialogKey(const MSG& message) {
    if (message.message != WM_KEYDOWN) return false;
    switch (message.wParam) {
        case VK_TAB:
            // Tab with Ctrl or Alt held is not focus movement and is left alone.
            if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
            MoveFocus(GetKeyState(VK_SHIFT) >= 0);
            return true;
        case VK_RETURN: {
            Control* focused = Control::FromWindow(GetFocus());
            // Enter clicks the focused button if there is one, and the Default button otherwise.
            Control* target =
                focused && focused->IsButton() ? focused : ButtonWithRole(ButtonRole::Default);
            if (!target || !target->Enabled()) return false;
            target->Click();
            return true;
        }
        case VK_ESCAPE: {
            Control* cancel = ButtonWithRole(ButtonRole::Cancel);
            if (!cancel || !cancel->Enabled()) return false;
            cancel->Click();
            return true;
        }
        default:
            return false;
    }
}

bool FormControls::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                // Remembers the focus only when it is on a control, so an earlier place is not
                // overwritten by a window that is none.
                if (Control::FromWindow(GetFocus())) lastFocus_ = GetFocus();
                return false;
            }
            // Coming back (after a modal box, say) puts the focus where it was.
            if (lastFocus_ && IsWindow(lastFocus_)) {
                // The remembered window may have been destroyed meanwhile, hence the IsWindow test
                // above; without one the focus goes to a tab stop.
                FocusControl(lastFocus_);
            } else {
                MoveFocus(true);
            }
            // Taken here because the system's default handling of WM_ACTIVATE would put the focus
            // on the form window itself.
            result = 0;
            return true;
        case WM_COMMAND:
            // Focus notices only refresh the look; like every other message but activation they
            // still go on to the control below.
            if (HIWORD(wParam) == BN_SETFOCUS) UpdateDefaultLook();
            if (HIWORD(wParam) == BN_KILLFOCUS) UpdateDefaultLook(reinterpret_cast<HWND>(lParam));
            break;
        default:
            break;
    }
    return Control::ReflectToControl(message, wParam, lParam, result);
}

}  // namespace ui
