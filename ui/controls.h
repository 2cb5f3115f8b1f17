#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dpi_scale.h"
#include "ui/form_description.h"

namespace ui {

class Application;

// One child window built from a row of a form description. Notifications that Windows sends to
// the parent (commands, scrolling, owner drawing, colours) are handed back to the control.
class Control {
public:
    Control(const ControlDescription& description, HWND window);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    HWND Handle() const { return window_; }
    const ControlDescription& Description() const { return description_; }
    bool IsButton() const;
    bool Enabled() const { return IsWindowEnabled(window_) != FALSE; }

    // A click (buttons) or a change of position (scroll bars), bound to the form's handler.
    std::function<void()> OnClick;
    // Runs the click as if the user had clicked.
    virtual void Click();

    // Takes a notification the parent received for this control; true when handled.
    virtual bool Reflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    static Control* FromWindow(HWND window);
    // Hands a parent's notification to the control it concerns; true when that one took it.
    static bool ReflectToControl(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    const ControlDescription& description_;
    HWND window_;
};

// Frames its children; their notifications, which Windows sends to it, go on to them.
class GroupBox : public Control {
public:
    GroupBox(const ControlDescription& description, HWND window);
    ~GroupBox() override;

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    WNDPROC original_;
};

// Static text that sizes itself to its text whenever the text changes, painted on its own
// background colour. One that keeps inside its parent moves left when its text would not show
// whole at its place, and goes back there when the text is short again.
class Label : public Control {
public:
    Label(const ControlDescription& description, HWND window, COLORREF textColor);
    ~Label() override;

    void SetText(const std::string& utf8);
    std::string Text() const;
    void SetColor(COLORREF color);
    COLORREF Color() const { return color_; }
    bool Reflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    // The place given by the form's layout, in the parent's pixels.
    POINT Place() const;
    void KeepInParent(int32_t width);

    POINT place_;
    COLORREF textColor_;
    COLORREF color_;
    HBRUSH brush_ = nullptr;  // null: the button face
};

// Horizontal bar whose position stays within its range; small and large steps are 1.
class ScrollBar : public Control {
public:
    ScrollBar(const ControlDescription& description, HWND window);

    int32_t Position() const { return position_; }
    // Clamps to the range; a change runs OnClick (the change handler).
    void SetPosition(int32_t position);
    bool Reflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    int32_t position_;
};

// Check box, or radio button of a group formed by the radio buttons of one parent: selecting
// one deselects the others, and none at all may be selected.
class CheckControl : public Control {
public:
    using Control::Control;

    bool Checked() const;
    void SetChecked(bool checked);
    void Click() override;
    bool Reflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

// A push button with a glyph (normal and, when the picture holds two, disabled image) beside
// its caption; owner-drawn in the look of the form's other buttons.
class BitmapButton : public Control {
public:
    // `glyph` is already at the form's scale; `spacing` is the gap between glyph and caption.
    BitmapButton(const ControlDescription& description, HWND window, HBITMAP glyph,
                 int32_t spacing);
    ~BitmapButton() override;

    bool Reflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    // Whether it shows the default frame; the form tells it as the focus moves.
    void SetDefaultLook(bool defaultLook);

private:
    void Draw(const DRAWITEMSTRUCT& item) const;
    void DrawGlyph(HDC dc, int32_t x, int32_t y, bool enabled) const;

    HBITMAP glyph_;
    int32_t spacing_;
    bool defaultLook_ = false;
};

// A picture from the program's resources, the control taking the picture's size.
class Picture : public Control {
public:
    Picture(const ControlDescription& description, HWND window, HBITMAP bitmap);
    ~Picture() override;

private:
    HBITMAP bitmap_;
};

// The controls of one form, built from its description: fonts, handler binding, the tab
// order and the dialog keys (Enter presses the focused button or else the default button,
// Esc the cancel button, Tab and Shift+Tab move through the tab order).
class FormControls {
public:
    // Finds the handler a description names; an unknown name is an error of the form.
    using HandlerLookup = std::function<std::function<void()>(std::string_view name)>;

    FormControls(Application& application, HWND form, const FormDescription& description,
                 DpiScale scale, const HandlerLookup& handlers);
    ~FormControls();
    FormControls(const FormControls&) = delete;
    FormControls& operator=(const FormControls&) = delete;

    template <class T>
    T& Get(std::string_view name) const {
        return dynamic_cast<T&>(Find(name));
    }

    // The form's messages: notifications of its direct children, focus keeping; true when taken.
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The dialog keys of a queued message; true when taken.
    bool DialogKey(const MSG& message);

private:
    Control& Find(std::string_view name) const;
    HFONT FontFor(const FontDescription& font);
    std::unique_ptr<Control> Build(const ControlDescription& row, HWND parent);
    HBITMAP LoadPicture(const ControlDescription& row) const;
    void BuildTabOrder();
    void MoveFocus(bool forward);
    void FocusControl(HWND window);
    // The default button shows its frame unless another button has the focus.
    void UpdateDefaultLook(HWND losingFocus = nullptr);
    Control* ButtonWithRole(ButtonRole role) const;

    Application& application_;
    HWND form_;
    const FormDescription& description_;
    DpiScale scale_;
    std::map<std::string, HFONT, std::less<>> fonts_;
    std::vector<std::unique_ptr<Control>> controls_;  // parents before their children
    std::vector<Control*> tabOrder_;
    HWND lastFocus_ = nullptr;
};

}  // namespace ui
