#pragma once

#include <memory>
#include <span>

#include "desktop/display_system.h"
#include "desktop/options.h"

namespace x11 {

// The X11 display system: the display -display or DISPLAY names, with the outputs the options
// choose: the window XScreenSaver passes, each monitor of the root, or a window of the program's
// own (which carries the command line that started the program, and whose scene follows its
// size). Throws vz::Exception when the display
// cannot be had or does not answer within a few seconds.
std::unique_ptr<desktop::DisplaySystem> ConnectDisplay(const desktop::Options& options,
                                                       std::span<char* const> command);

}  // namespace x11
