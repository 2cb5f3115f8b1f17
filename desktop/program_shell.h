#pragma once

#include <string>

#include "desktop/display_system.h"

namespace desktop {

// One line on stderr, "vedadazeraz: " and the line.
void Say(const std::string& line);

// The whole native program over one display system, from the command line to its end: main
// hands it argc, argv and the display system's connector and returns what it returns (or the
// program dies here of the ending signal it was sent).
int RunProgram(int argc, char** argv, const DisplayConnector& connect);

}  // namespace desktop
