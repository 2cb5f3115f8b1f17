#pragma once

#include "ui/form_description.h"

namespace dialog {

// The about box: picture, product name, version and its OK button.
const ui::FormDescription& Form3Form();

}  // namespace dialog
