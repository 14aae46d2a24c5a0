#pragma once
// What the screens' answers to the player share: small arithmetic of rectangles, colours and
// time, and the effects' own scatter.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/types.h"
#include "stages/ui.h"

namespace feedback::detail {

inline constexpr float kPi = 3.14159265f;
inline constexpr eng::RectF kWholeScreen{0.0f, 0.0f, float(ui::kScreen.width), float(ui::kScreen.height)};

/// The effects' own scatter (the shake's direction, the confetti): a hash of a number, 0..1. The
/// game's one random generator lays out the column, so presentation never draws from it.
inline float scatter(uint32_t n) {
    n ^= n >> 16;
    n *= 0x7feb352dU;
    n ^= n >> 15;
    n *= 0x846ca68bU;
    n ^= n >> 16;
    return float(n & 0xffffffU) / float(0xffffffU);
}

inline eng::RectF scaledAbout(eng::RectF r, float k) {
    return {r.centerX() - r.w * k * 0.5f, r.centerY() - r.h * k * 0.5f, r.w * k, r.h * k};
}

inline eng::Color withAlpha(eng::Color c, float a) {
    c.a = uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
    return c;
}

/// Smooth start and end of a move, u in 0..1.
inline float ease(float u) { return u * u * (3.0f - 2.0f * u); }

}  // namespace feedback::detail
