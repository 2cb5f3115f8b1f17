#pragma once

#include <string>

#include "desktop/display_system.h"
#include "desktop/idle_watch.h"

namespace desktop {

// One line on stderr, "vedadazeraz: " and the line.
void Say(const std::string& line);

// The whole native program over one display system, from the command line to its end: main
// hands it argc, argv, the display system's connector and the idle watch's (for --idle), and
// returns what it returns (or the program dies here of the ending signal it was sent).
int RunProgram(int argc, char** argv, const DisplayConnector& connect,
               const IdleConnector& watchIdle = {});

}  // namespace desktop
