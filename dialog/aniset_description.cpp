/*
 * Holds the layout of the settings dialog as constant data, which TAniset passes to its
 * DescribedForm base. A row ties itself to others by name: the parent field names a group box
 * listed earlier, and the handler field names an entry that TAniset::Handler looks up. The code in
 * dialog/aniset.cpp also finds bars, switches and labels by these control names, so a rename has
 * to be made in both places. A child's position counts from its group box: PNumScr at 8, 16 inside
 * GroupBox5 at 104, 8 lies at about 112, 24 on the form.
 */
#include "dialog/aniset_description.h"

#include "resources/resource_ids.h"

namespace dialog {

namespace {

using ui::ButtonRole;
using ui::ControlKind;

// Used by the five labels that show a chosen file's path; LBackLabel shows a colour instead and
// does without it. The rows keep only its address, so it must live as long as the table. Those
// labels start with their own names as text, which TAniset::ShowSettings replaces with the stored
// paths.
constexpr ui::FontDescription kPathFont = {"ＭＳ Ｐゴシック", 11, false};

// Kind, name, parent, left, top, width, height, text, tab, font, handler, min, max, position,
// role, picture.
const ui::ControlDescription kControls[] = {
    {ControlKind::BitmapButton, "BitBtn1", "", 0, 8, 89, 41, "OK", 1, nullptr, "BitBtn1Click", 0, 0,
     0, ButtonRole::Default, VZ_RES_OK_GLYPH},
    {ControlKind::BitmapButton, "BitBtn2", "", 0, 48, 89, 41, "ｷｬﾝｾﾙ", 2, nullptr, "BitBtn2Click",
     0, 0, 0, ButtonRole::Cancel, VZ_RES_CANCEL_GLYPH},
    {ControlKind::BitmapButton, "BitBtn3", "", 0, 104, 89, 41, "ﾊﾞｰｼﾞｮﾝ情報", 10, nullptr,
     "BitBtn3Click"},
    {ControlKind::Picture, "Image1", "", 8, 288, 61, 71, "", -1, nullptr, "", 0, 0, 0,
     ButtonRole::None, VZ_RES_PLANE_PICTURE},

    {ControlKind::GroupBox, "GroupBox5", "", 104, 8, 89, 41, "飛行機の数", 6},
    {ControlKind::ScrollBar, "PNumScr", "GroupBox5", 8, 16, 57, 17, "", 0, nullptr, "PNumScrChange",
     1, 30, 1},
    {ControlKind::Label, "Label7", "GroupBox5", 72, 16, 9, 17},

    {ControlKind::GroupBox, "GroupBox6", "", 104, 56, 89, 41, "木の数", 7},
    {ControlKind::ScrollBar, "WNumScr", "GroupBox6", 8, 16, 57, 17, "", 0, nullptr, "WNumScrChange",
     1, 100, 1},
    {ControlKind::Label, "Label8", "GroupBox6", 72, 16, 9, 17},

    {ControlKind::GroupBox, "GroupBox7", "", 104, 104, 89, 41, "雲の数", 8},
    {ControlKind::ScrollBar, "KNumScr", "GroupBox7", 8, 16, 57, 17, "", 0, nullptr, "KNumScrChange",
     1, 30, 1},
    {ControlKind::Label, "Label9", "GroupBox7", 68, 16, 13, 17},

    {ControlKind::GroupBox, "GroupBox1", "", 104, 152, 89, 57, "背景ｽﾋﾟｰﾄﾞ", 0},
    {ControlKind::Label, "Label3", "GroupBox1", 8, 16, 25, 17, "Slow"},
    {ControlKind::Label, "Label4", "GroupBox1", 40, 16, 23, 12, "Fast"},
    {ControlKind::ScrollBar, "BackSpeed", "GroupBox1", 8, 32, 57, 17, "", 0, nullptr, "", 0, 20, 1},

    {ControlKind::GroupBox, "GroupBox2", "", 216, 8, 137, 73, "背景の設定", 3},
    {ControlKind::RadioButton, "DesktopSet", "GroupBox2", 8, 16, 73, 17, "ﾃﾞｽｸﾄｯﾌﾟ", 0, nullptr, "",
     0, 0, 1},
    {ControlKind::RadioButton, "FillsSet", "GroupBox2", 8, 32, 73, 17, "塗りつぶし", 1},
    {ControlKind::RadioButton, "BitmapSet", "GroupBox2", 8, 48, 81, 17, "ビットマップ", 2},

    {ControlKind::GroupBox, "GroupBox3", "", 216, 88, 137, 89, "オプション", 4},
    {ControlKind::CheckBox, "KumoSet", "GroupBox3", 8, 16, 81, 17, "雲を流す", 1},
    {ControlKind::CheckBox, "WoodSet", "GroupBox3", 8, 32, 105, 17, "木をつける", 0},
    {ControlKind::CheckBox, "BigplaneSet", "GroupBox3", 8, 48, 89, 17, "大きい飛行機", 2},
    {ControlKind::CheckBox, "MusicSet", "GroupBox3", 8, 64, 97, 17, "音楽をならす", 3},

    {ControlKind::GroupBox, "GroupBox8", "", 104, 216, 273, 89, "雲、木、大きい飛行機のﾌｧｲﾙ選択",
     9},
    {ControlKind::Button, "Kumofile", "GroupBox8", 8, 16, 41, 17, "雲", 0, nullptr,
     "KumofileClick"},
    {ControlKind::Label, "LKumoLabel", "GroupBox8", 56, 16, 57, 11, "LKumoLabel", -1, &kPathFont},
    {ControlKind::Button, "Woodfile", "GroupBox8", 8, 40, 41, 17, "木", 1, nullptr,
     "WoodfileClick"},
    {ControlKind::Label, "LWoodLabel", "GroupBox8", 56, 40, 55, 11, "LWoodLabel", -1, &kPathFont},
    {ControlKind::Button, "Bplaneifile", "GroupBox8", 8, 64, 41, 17, "飛行機", 2, nullptr,
     "BplaneifileClick"},
    {ControlKind::Label, "LBplaneLabel", "GroupBox8", 56, 64, 61, 11, "LBplaneLabel", -1,
     &kPathFont},

    {ControlKind::GroupBox, "GroupBox4", "", 104, 312, 273, 89, "ファイル選択", 5},
    {ControlKind::Button, "FMusicButtun", "GroupBox4", 8, 16, 49, 17, "音楽", 0, nullptr,
     "FMusicButtunClick"},
    {ControlKind::Label, "LMusicLabel", "GroupBox4", 64, 16, 201, 11, "LMusicLabel", -1,
     &kPathFont},
    {ControlKind::Button, "FBackButtun", "GroupBox4", 8, 40, 49, 17, "背景色", 1, nullptr,
     "FBackButtunClick"},
    {ControlKind::Label, "LBackLabel", "GroupBox4", 68, 40, 108, 17},
    {ControlKind::Button, "FBitmapButton", "GroupBox4", 8, 64, 49, 17, "ﾋﾞｯﾄﾏｯﾌﾟ", 2, nullptr,
     "FBitmapButtonClick"},
    {ControlKind::Label, "LBitmapLabel", "GroupBox4", 64, 64, 201, 11, "LBitmapLabel", -1,
     &kPathFont},
};

// The client size has to hold the outermost boxes: GroupBox4 ends at 104 + 273 = 377 across and
// 312 + 89 = 401 down, inside 384 x 411. Moving or enlarging a box may mean changing these numbers
// as well.
constexpr ui::FormDescription kForm = {384, 411, {"ＭＳ Ｐゴシック", 12, true}, kControls};

}  // namespace

// The reference is to static data, so a form may keep it for its whole life.
const ui::FormDescription& AnisetForm() { return kForm; }

}  // namespace dialog
