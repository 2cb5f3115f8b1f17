#pragma once

#include <cstdio>
#include <cstdlib>

// A property a fuzz target holds its code to: when it fails, the run stops with the input that
// broke it saved as a crash.
#define VZ_FUZZ_CHECK(condition)                                                               \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
