// TForm1's form description: the form's properties, its components in declaration order with
// the settings that matter, and the handler bound to each event.
#include "gfx/resource_picture.h"
#include "resources/resource_ids.h"
#include "saver/saver_window.h"

namespace {

constexpr uint32_t kTimer1Interval = 100;
constexpr char kMediaPlayer1DeviceType[] = "Sequencer";

// The hidden pictures: never shown, so every mouse message reaches the form itself.
struct PictureComponent {
    gfx::Image TForm1::*Component;
    const char* Resource;
};

constexpr PictureComponent kPictures[] = {
    {&TForm1::PlaneImage, VZ_RES_PLANE_SHEET}, {&TForm1::Image1, VZ_RES_TILE},
    {&TForm1::KumoImage, VZ_RES_KUMO_SHEET},   {&TForm1::BigPlaneImage, VZ_RES_BIGPLANE_SHEET},
    {&TForm1::WoodImage, VZ_RES_WOOD_SHEET},
};

}  // namespace

void TForm1::LoadDescription() {
    SetBorderStyle(ui::BorderStyle::None);
    SetStayOnTop(true);

    Timer1.SetInterval(kTimer1Interval);
    Timer1.SetEnabled(true);
    Timer1.OnTimer = [this] { Timer1Timer(); };
    for (const PictureComponent& picture : kPictures) {
        this->*picture.Component = gfx::LoadResourcePicture(picture.Resource);
    }
    MediaPlayer1.SetDeviceType(kMediaPlayer1DeviceType);

    OnCreate = [this] { FormCreate(); };
    OnKeyDown = [this](uint16_t& key, ui::ShiftState shift) { FormKeyDown(key, shift); };
    OnMouseMove = [this](ui::ShiftState shift, int32_t x, int32_t y) {
        FormMouseMove(shift, x, y);
    };
    OnDestroy = [this] { FormDestroy(); };
    OnMouseDown = [this](ui::MouseButton button, ui::ShiftState shift, int32_t x, int32_t y) {
        FormMouseDown(button, shift, x, y);
    };
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
}
