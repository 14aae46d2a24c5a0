#include "platform/core/log.h"

#include <cstdio>

namespace eng {

void Log::write(std::string line) {
    if (echo_) std::fprintf(stderr, "%s\n", line.c_str());
    // Bounded so a runaway loop cannot eat the memory; the newest lines matter most.
    constexpr size_t kMaxLines = 2000;
    if (lines_.size() >= kMaxLines) lines_.erase(lines_.begin(), lines_.begin() + kMaxLines / 2);
    lines_.push_back(std::move(line));
}

}  // namespace eng
