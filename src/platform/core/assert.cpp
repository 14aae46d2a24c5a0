#include "platform/core/assert.h"

#include <cstdio>
#include <cstdlib>

namespace eng {

void assertFailed(const char* condition, const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", file, line, what, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace eng
