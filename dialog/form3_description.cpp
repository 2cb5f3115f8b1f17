/*
 * Describes the about box as constant data: two label fonts, a table of four controls and the form
 * record that ties them together, handed out through one accessor. Controls refer to their fonts
 * by address and the form refers to the table, so all of it has static storage.
 */
#include "dialog/form3_description.h"

#include "resources/resource_ids.h"

namespace dialog {

namespace {

using ui::ButtonRole;
using enum ui::ControlKind;

constexpr ui::FontDescription kNameFont = {
    .Face = "ＭＳ Ｐゴシック", .Height = 21, .WindowTextColor = false};
constexpr ui::FontDescription kVersionFont = {
    .Face = "ＭＳ Ｐゴシック", .Height = 16, .WindowTextColor = false};

// The OnClick text is spelled exactly like TForm3::BitBtn1Click. The compiler does not compare the
// two, so a rename has to change both.
const ui::ControlDescription kControls[] = {
    {.Kind = Picture,
     .Name = "Image1",
     .Left = 8,
     .Top = 0,
     .Width = 61,
     .Height = 71,
     .Picture = VZ_RES_PLANE_PICTURE},
    {.Kind = Label,
     .Name = "Label1",
     .Left = 80,
     .Top = 0,
     .Width = 0,
     .Height = 0,
     .Text = "Vedadazeraz",
     .Font = &kNameFont},
    {.Kind = Label,
     .Name = "Label2",
     .Left = 80,
     .Top = 24,
     .Width = 0,
     .Height = 0,
     .Text = "Version   1.3",
     .Font = &kVersionFont},
    {.Kind = BitmapButton,
     .Name = "BitBtn1",
     .Left = 72,
     .Top = 72,
     .Width = 65,
     .Height = 25,
     .Text = "OK",
     .TabOrder = 0,
     .OnClick = "BitBtn1Click",
     .Role = ButtonRole::Default,
     .Picture = VZ_RES_OK_GLYPH},
};

// The OK button's lower edge is 97 pixels down; 8 more make the margin below it.
constexpr int32_t kClientHeight = 105;

constexpr ui::FormDescription kForm = {
    .ClientWidth = 213,
    .ClientHeight = kClientHeight,
    .Font = {.Face = "ＭＳ Ｐゴシック", .Height = 12, .WindowTextColor = true},
    .Controls = kControls};

}  // namespace

// Hands out the one constant record by reference; it stays valid while the program runs.
const ui::FormDescription& Form3Form() { return kForm; }

}  // namespace dialog
