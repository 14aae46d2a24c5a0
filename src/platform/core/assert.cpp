#include "platform/core/assert.h"

#include <cstdio>
#include <cstdlib>

namespace eng {

void assertFailed(const char* condition, const char* what, const char* file, int line) {
    // Nothing is left to do if the error stream fails too: abort all the same.
    (void)std::fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", file, line, what, condition);
    (void)std::fflush(stderr);
    std::abort();
}

}  // namespace eng
