#pragma once

#include <functional>

namespace x11::testing {

// How many times operator new ran during the action; the program's operator new is replaced
// by a counting one for the whole test program.
int AllocationsOf(const std::function<void()>& action);

}  // namespace x11::testing
