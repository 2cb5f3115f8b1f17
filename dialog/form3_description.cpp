#include "dialog/form3_description.h"

#include "resources/resource_ids.h"

namespace dialog {

namespace {

using ui::ButtonRole;
using ui::ControlKind;

constexpr ui::FontDescription kNameFont = {"ＭＳ Ｐゴシック", 21, false};
constexpr ui::FontDescription kVersionFont = {"ＭＳ Ｐゴシック", 16, false};

// Kind, name, parent, left, top, width, height, text, tab, font, handler, min, max, position,
// role, picture. The labels' size 0 x 0 means: sized to the text.
const ui::ControlDescription kControls[] = {
    {ControlKind::Picture, "Image1", "", 8, 0, 61, 71, "", -1, nullptr, "", 0, 0, 0,
     ButtonRole::None, VZ_RES_PLANE_PICTURE},
    {ControlKind::Label, "Label1", "", 80, 0, 0, 0, "Vedadazeraz", -1, &kNameFont},
    {ControlKind::Label, "Label2", "", 80, 24, 0, 0, "Version   1.3", -1, &kVersionFont},
    {ControlKind::BitmapButton, "BitBtn1", "", 72, 72, 65, 25, "OK", 0, nullptr, "BitBtn1Click", 0,
     0, 0, ButtonRole::Default, VZ_RES_OK_GLYPH},
};

// The OK button's lower edge is 97 pixels down; 8 more make the margin below it.
constexpr int32_t kClientHeight = 105;

constexpr ui::FormDescription kForm = {
    213, kClientHeight, {"ＭＳ Ｐゴシック", 12, true}, kControls};

}  // namespace

const ui::FormDescription& Form3Form() { return kForm; }

}  // namespace dialog
