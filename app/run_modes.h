#pragma once

#include "app/command_line.h"
#include "ui/application.h"

namespace app {

// The single-preview guard: false when another preview holds the mutex "ZelvoSaver";
// otherwise this process takes it for its whole life.
bool TakePreviewMutex();

// Creates the windows of the chosen mode (or changes the password) on an initialised
// application; errors of the windows' creation propagate.
void StartMode(ui::Application& application, const ModeChoice& choice);

}  // namespace app
