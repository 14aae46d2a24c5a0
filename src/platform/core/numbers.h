#pragma once
// Numbers as the player sees them: a float shown as a whole number, and counts that stop at the
// largest int32 instead of wrapping round. No input reaches a conversion out of range.

#include <cmath>
#include <cstdint>
#include <limits>

namespace eng {

/// v truncated toward zero (-0.6 shows as 0, -1.2 as -1), held within int32; NaN shows as 0.
inline int32_t shownInteger(float v) {
    constexpr double kMost = double(std::numeric_limits<int32_t>::max());
    constexpr double kLeast = double(std::numeric_limits<int32_t>::min());
    const double d = std::trunc(double(v));
    if (std::isnan(d)) return 0;
    if (d >= kMost) return std::numeric_limits<int32_t>::max();
    if (d <= kLeast) return std::numeric_limits<int32_t>::min();
    return int32_t(d);
}

/// a + b, held at the int32 bounds.
constexpr int32_t saturatingAdd(int32_t a, int32_t b) {
    const int64_t sum = int64_t(a) + int64_t(b);
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(sum);
}

}  // namespace eng
