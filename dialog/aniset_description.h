#pragma once

#include "ui/form_description.h"

namespace dialog {

// The settings dialog: 384 x 411 client pixels at 96 DPI, its group boxes, bars, buttons and
// labels, with their tab order and handlers.
const ui::FormDescription& AnisetForm();

}  // namespace dialog
