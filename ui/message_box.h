#pragma once

#include <string>

namespace ui {

// The plain message: a modal box with the application's title as caption, no icon and one OK
// button, centred on the primary screen; returns once the user has dismissed it.
void ShowMessage(const std::string& text);

}  // namespace ui
