#pragma once

#include <cstddef>
#include <functional>

namespace vz::testing {

// What operator new did while an action ran. A test program linking this has its operator new
// replaced by one that watches while an action runs and is plain otherwise.
struct Allocations {
    int Count = 0;
    size_t Largest = 0;
};

Allocations AllocationsDuring(const std::function<void()>& action);

}  // namespace vz::testing
