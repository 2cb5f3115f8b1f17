#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace ui {

enum class ControlKind {
    GroupBox,
    Label,
    ScrollBar,
    RadioButton,
    CheckBox,
    Button,
    BitmapButton,
    Picture,
};

// A font by face, character height in pixels at 96 DPI and colour. The character set is always
// Shift-JIS: every text of the forms is Japanese.
struct FontDescription {
    std::string_view Face;
    int32_t Height = 12;
    bool WindowTextColor = true;  // otherwise black
};

// What a button does when its form's dialog keys are pressed.
enum class ButtonRole { None, Default, Cancel };

// One row of a form description. Positions and sizes are pixels at 96 DPI within the parent
// (the form's client area when Parent is empty); a label of width 0 takes its text's size at
// once. Texts are UTF-8. Each control's window id is its row's place in the table, from 1.
struct ControlDescription {
    ControlKind Kind;
    std::string_view Name;
    std::string_view Parent = {};  // empty: the form
    int32_t Left, Top, Width, Height;
    std::string_view Text = {};
    int32_t TabOrder = -1;  // place in the tab order within the parent; -1: not a tab stop
    const FontDescription* Font = nullptr;  // null: the form's font
    std::string_view OnClick = {};          // handler name of a click or a position change
    // Scroll bars: range and design position. Radio buttons and check boxes: Position 1 = on.
    int32_t Min = 0, Max = 0, Position = 0;
    ButtonRole Role = ButtonRole::None;
    const char* Picture = nullptr;  // RCDATA name of a glyph or picture (a whole .bmp file)
    // Labels: shows its whole text inside the parent's frame, moving left when it must.
    bool KeepInside = false;
};

// A whole form: its client size at 96 DPI, its font and its controls. Controls are listed so
// that every parent comes before its children.
struct FormDescription {
    int32_t ClientWidth, ClientHeight;
    FontDescription Font;
    std::span<const ControlDescription> Controls;
};

}  // namespace ui
