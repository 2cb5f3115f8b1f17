#include "ui/controls.h"

#include <algorithm>

#include "base/text_conversion.h"

namespace ui {

namespace {

constexpr wchar_t kControlProperty[] = L"vz.control";

// Gives the window that a notification is about, or null when there is none: WM_COMMAND from a
// menu or accelerator has a zero lParam, and for a menu item hwndItem holds a menu, not a window.
HWND ChildOfNotification(UINT message, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            return lParam ? reinterpret_cast<HWND>(lParam) : nullptr;
        case WM_HSCROLL:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            return reinterpret_cast<HWND>(lParam);
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            return item->CtlType == ODT_MENU ? nullptr : item->hwndItem;
        }
        default:
            return nullptr;
    }
}

std::wstring WindowText(HWND window) {
    // The extra character is room for the terminating null; the second resize cuts the string to
    // the characters really copied.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// DT_CALCRECT makes DrawTextW measure without drawing. The control's own font has to be selected
// first, since a fresh device context does not carry it.
SIZE TextExtent(HWND window, const std::wstring& text, UINT format) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    RECT rect = {0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// A missing or unreadable bitmap counts as 0 by 0, so callers check the height before dividing by
// it.
SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP info = {};
    if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info)) return {0, 0};
    return {info.bmWidth, info.bmHeight};
}

}  // namespace

// ----------------------------------------------------------------------------- Control

Control::Control(const ControlDescription& description, HWND window)
    : description_(description), window_(window) {
    // The window keeps a plain pointer to this object, so the object must stay at its address for
    // as long as the property is set.
    SetPropW(window_, kControlProperty, this);
}

Control::~Control() {
    // Removed first, so that messages sent while the window is being destroyed no longer find this
    // object.
    RemovePropW(window_, kControlProperty);
    DestroyWindow(window_);
}

bool Control::IsButton() const {
    return description_.Kind == ControlKind::Button ||
           description_.Kind == ControlKind::BitmapButton;
}

void Control::Click() {
    if (OnClick) OnClick();
}

bool Control::Reflect(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    // Any other notification is left to the caller, which sees false and an untouched result.
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return false;
    Click();
    result = 0;
    return true;
}

Control* Control::FromWindow(HWND window) {
    return window ? static_cast<Control*>(GetPropW(window, kControlProperty)) : nullptr;
}

bool Control::ReflectToControl(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    Control* control = FromWindow(ChildOfNotification(message, lParam));
    return control && control->Reflect(message, wParam, lParam, result);
}

// ----------------------------------------------------------------------------- GroupBox

GroupBox::GroupBox(const ControlDescription& description, HWND window)
    : Control(description, window),
      original_(reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
          window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GroupBox::SubclassProc)))) {}

GroupBox::~GroupBox() {
    // Must happen before the base destructor removes the property: SubclassProc reaches original_
    // through it and would have no object left to read from.
    SetWindowLongPtrW(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
}

LRESULT CALLBACK GroupBox::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<GroupBox*>(FromWindow(window));
    LRESULT result = 0;
    // Controls inside the box have it as their parent, so their notifications arrive here and not
    // at the form.
    if (ReflectToControl(message, wParam, lParam, result)) return result;
    if (message == WM_COMMAND &&
        (HIWORD(wParam) == BN_SETFOCUS || HIWORD(wParam) == BN_KILLFOCUS)) {
        // The form follows the focus of every button to draw its default button.
        return SendMessageW(GetAncestor(window, GA_ROOT), message, wParam, lParam);
    }
    if (message == WM_ERASEBKGND) {
        // The form clips its children, so the frame's inside is painted here.
        RECT rect;
        GetClientRect(window, &rect);
        FillRect(reinterpret_cast<HDC>(wParam), &rect, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    return CallWindowProcW(self->original_, window, message, wParam, lParam);
}

// ----------------------------------------------------------------------------- Label

Label::Label(const ControlDescription& description, HWND window, COLORREF textColor)
    : Control(description, window),
      place_(Place()),
      textColor_(textColor),
      color_(GetSysColor(COLOR_BTNFACE)) {
    if (description.Width == 0) SetText(std::string(description.Text));
}

Label::~Label() {
    if (brush_) DeleteObject(brush_);
}

POINT Label::Place() const {
    RECT rect;
    GetWindowRect(Handle(), &rect);
    MapWindowPoints(nullptr, GetParent(Handle()), reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top};
}

// A child shows nothing beyond its parent, so a number wider than the room right of its place
// would lose its last digits under a group box's edge. A text that shows whole stays where the
// layout puts it; a longer one moves left to within the frame, but never over a control left
// of its place (a bar): with no more room it goes over the frame.
void Label::KeepInParent(int32_t width) {
    HWND parent = GetParent(Handle());
    RECT client;
    GetClientRect(parent, &client);
    const int32_t inside = place_.x + width <= client.right
                               ? client.right
                               : client.right - GetSystemMetrics(SM_CXEDGE);
    int32_t limit = 0;
    for (HWND sibling = GetWindow(parent, GW_CHILD); sibling;
         sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        RECT rect;
        GetWindowRect(sibling, &rect);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
        if (sibling != Handle() && rect.right <= place_.x && rect.top <= place_.y &&
            rect.bottom > place_.y) {
            limit = std::max<int32_t>(limit, rect.right);
        }
    }
    const int32_t left = std::max<int32_t>(limit, std::min<int32_t>(place_.x, inside - width));
    SetWindowPos(Handle(), nullptr, left, place_.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Label::SetText(const std::string& utf8) {
    const std::wstring text = vz::Widen(utf8);
    SetWindowTextW(Handle(), text.c_str());
    // An empty text still measures one blank wide and one line high.
    const SIZE size = TextExtent(Handle(), text.empty() ? L" " : text,
                                 DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
    SetWindowPos(Handle(), nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (Description().KeepInside) KeepInParent(size.cx);
    InvalidateRect(Handle(), nullptr, TRUE);
}

std::string Label::Text() const { return vz::Narrow(WindowText(Handle())); }

void Label::SetColor(COLORREF color) {
    // The label owns its brush. Until a colour is set there is none, and Reflect falls back on the
    // system's button-face brush.
    if (brush_) DeleteObject(brush_);
    color_ = color;
    brush_ = CreateSolidBrush(color);
    InvalidateRect(Handle(), nullptr, TRUE);
}

bool Label::Reflect(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    if (message != WM_CTLCOLORSTATIC) return false;
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, textColor_);
    // The background behind the letters must match the brush, or the text would stand in a box of
    // another colour.
    SetBkColor(dc, color_);
    // Windows paints with this brush after the call returns, which is why the label keeps it in a
    // field.
    result = reinterpret_cast<LRESULT>(brush_ ? brush_ : GetSysColorBrush(COLOR_BTNFACE));
    return true;
}

// ----------------------------------------------------------------------------- ScrollBar

ScrollBar::ScrollBar(const ControlDescription& description, HWND window)
    : Control(description, window), position_(description.Position) {
    // A page size of 0 lets the thumb reach Max itself; a larger page would stop it short.
    SCROLLINFO info = {sizeof(info),
                       SIF_RANGE | SIF_POS | SIF_PAGE,
                       description.Min,
                       description.Max,
                       0,
                       position_,
                       0};
    SetScrollInfo(Handle(), SB_CTL, &info, TRUE);
}

void ScrollBar::SetPosition(int32_t position) {
    position = std::clamp(position, Description().Min, Description().Max);
    // A position that does not change runs no Click. With Max at 10, a step right from 10 gives
    // 11, is clamped to 10 and ends here.
    if (position == position_) return;
    position_ = position;
    SetScrollPos(Handle(), SB_CTL, position_, TRUE);
    Click();
}

bool ScrollBar::Reflect(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    if (message != WM_HSCROLL) return false;
    result = 0;
    switch (LOWORD(wParam)) {
        case SB_LINELEFT:
        // A click in the shaft moves one step, just like the arrows.
        case SB_PAGELEFT:
            SetPosition(position_ - 1);
            break;
        case SB_LINERIGHT:
        case SB_PAGERIGHT:
            SetPosition(position_ + 1);
            break;
        case SB_LEFT:
            SetPosition(Description().Min);
            break;
        case SB_RIGHT:
            SetPosition(Description().Max);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // The position comes as 16 bits; the signed cast keeps negative ones, so 0xFFFB reads
            // as -5. The final thumb message usually repeats the last tracked position and then
            // changes nothing.
            SetPosition(static_cast<int16_t>(HIWORD(wParam)));
            break;
        default:
            break;
    }
    return true;
}

// ----------------------------------------------------------------------------- CheckControl

bool CheckControl::Checked() const {
    // The window holds the state; the object keeps no copy that could drift from it.
    return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Sets the state without running OnClick. Checking a radio button clears every other one under the
// same parent, so each parent window holds a single group.
void CheckControl::SetChecked(bool checked) {
    SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (!checked || Description().Kind != ControlKind::RadioButton) return;
    HWND parent = GetParent(Handle());
    for (HWND sibling = GetWindow(parent, GW_CHILD); sibling;
         sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        // Siblings without a Control, or with one of another class, give null and are skipped.
        auto* other = dynamic_cast<CheckControl*>(FromWindow(sibling));
        if (other && other != this && other->Description().Kind == ControlKind::RadioButton) {
            SendMessageW(sibling, BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }
}

void CheckControl::Click() {
    // A click selects a radio button (never deselects it) and toggles a check box.
    SetChecked(Description().Kind == ControlKind::RadioButton || !Checked());
    // Comes after the state change, so the handler reads the new state from Checked.
    Control::Click();
}

bool CheckControl::Reflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // With BS_NOTIFY the second click of a double click comes only as BN_DOUBLECLICKED; it
    // is a click all the same, so two quick clicks tick a box and clear it again.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_DOUBLECLICKED) {
        Click();
        result = 0;
        return true;
    }
    return Control::Reflect(message, wParam, lParam, result);
}

// ----------------------------------------------------------------------------- BitmapButton

BitmapButton::BitmapButton(const ControlDescription& description, HWND window, HBITMAP glyph,
                           int32_t spacing)
    : Control(description, window), glyph_(glyph), spacing_(spacing) {}

BitmapButton::~BitmapButton() {
    // The button owns the bitmap handed to its constructor.
    if (glyph_) DeleteObject(glyph_);
}

void BitmapButton::SetDefaultLook(bool defaultLook) {
    if (defaultLook == defaultLook_) return;
    defaultLook_ = defaultLook;
    InvalidateRect(Handle(), nullptr, FALSE);
}

bool BitmapButton::Reflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message != WM_DRAWITEM) return Control::Reflect(message, wParam, lParam, result);
    Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    result = TRUE;
    return true;
}

// A glyph whose width is a multiple of its height is a row of square images: 32 by 16 holds two,
// and a disabled button shows the second, from x = 16. Any other shape, such as 20 by 16, is one
// image, used in both states.
void BitmapButton::DrawGlyph(HDC dc, int32_t x, int32_t y, bool enabled) const {
    const SIZE size = BitmapSize(glyph_);
    const int32_t count = size.cy > 0 && size.cx % size.cy == 0 ? size.cx / size.cy : 1;
    const int32_t width = size.cx / count;
    const int32_t source = !enabled && count > 1 ? width : 0;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, glyph_);
    // The bottom-left pixel gives the transparent colour, as for every glyph of the forms.
    const COLORREF transparent = GetPixel(memory, 0, size.cy - 1);
    TransparentBlt(dc, x, y, width, size.cy, memory, source, 0, width, size.cy, transparent);
    // The glyph has to leave the memory context before that is deleted; the next drawing selects
    // it again.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void BitmapButton::Draw(const DRAWITEMSTRUCT& item) const {
    HDC dc = item.hDC;
    RECT rect = item.rcItem;
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    const bool enabled = (item.itemState & ODS_DISABLED) == 0;
    const bool focused = (item.itemState & ODS_FOCUS) != 0;
    if (defaultLook_ || focused) {
        FrameRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&rect, -1, -1);
    }
    DrawFrameControl(dc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));

    const std::wstring text = WindowText(Handle());
    HGDIOBJ oldFont =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
    RECT textRect = {0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_CALCRECT);
    const SIZE glyph = BitmapSize(glyph_);
    const int32_t glyphWidth = glyph.cy > 0 && glyph.cx % glyph.cy == 0 ? glyph.cy : glyph.cx;
    const int32_t gap = glyph_ && !text.empty() ? spacing_ : 0;
    const int32_t blockWidth = (glyph_ ? glyphWidth : 0) + gap + textRect.right;
    const int32_t shift = pushed ? 1 : 0;
    int32_t x = (item.rcItem.left + item.rcItem.right - blockWidth) / 2 + shift;
    const int32_t middle = (item.rcItem.top + item.rcItem.bottom) / 2 + shift;
    if (glyph_) {
        DrawGlyph(dc, x, middle - glyph.cy / 2, enabled);
        x += glyphWidth + gap;
    }
    RECT target = {x, middle - textRect.bottom / 2, x + textRect.right,
                   middle - textRect.bottom / 2 + textRect.bottom};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), -1, &target, DT_SINGLELINE);
    SelectObject(dc, oldFont);
    if (focused) {
        InflateRect(&rect, -3, -3);
        DrawFocusRect(dc, &rect);
    }
}

// ----------------------------------------------------------------------------- Picture

Picture::Picture(const ControlDescription& description, HWND window, HBITMAP bitmap)
    : Control(description, window), bitmap_(bitmap) {
    if (bitmap_)
        SendMessageW(Handle(), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap_));
}

Picture::~Picture() {
    // The static control only shows the bitmap it was sent; freeing it is left to this object.
    if (bitmap_) DeleteObject(bitmap_);
}

}  // namespace ui
