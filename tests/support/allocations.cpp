/*
 * Global operator new feeds the counters while the flag is set; AllocationsDuring zeroes them,
 * sets the flag around the action and returns what they hold.
 */
#include "allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> watching{false};
std::atomic<int> count{0};
std::atomic<size_t> largest{0};
}  // namespace

void* operator new(std::size_t size) {
    if (watching) {
        ++count;
        if (size > largest) largest = size;
    }
    // malloc(0) may return null, which would be thrown here as bad_alloc.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace vz::testing {

Allocations AllocationsDuring(const std::function<void()>& action) {
    count = 0;
    largest = 0;
    watching = true;
    try {
        action();
    } catch (...) {
        watching = false;
        throw;
    }
    watching = false;
    return {count, largest};
}

}  // namespace vz::testing
