#include "platform/render/present_mark.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace eng {

PresentMark::PresentMark() {
    const char* v = std::getenv("TOPKULE_MARK_FIRST_PRESENT");  // NOLINT(concurrency-mt-unsafe)
    pending_ = v != nullptr && *v != '\0';
}

void PresentMark::write() {
    pending_ = false;
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return;
    std::fprintf(stderr, "first present %lld%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    (void)std::fflush(stderr);  // best effort: a closed stderr loses only the mark
}

}  // namespace eng
