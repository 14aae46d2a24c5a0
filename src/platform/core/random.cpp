#include "platform/core/random.h"

#include <random>

namespace eng {

// PCG32 (O'Neill): a 64-bit LCG with a permuted 32-bit output.
void Random::reseed(uint64_t seed) {
    seed_ = seed;
    state_ = 0;
    inc_ = (seed << 1u) | 1u;
    next();
    state_ += seed;
    next();
}

uint32_t Random::next() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    auto rot = uint32_t(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    auto span = uint64_t(int64_t(max) - int64_t(min));
    // Rejection keeps every value equally likely.
    uint64_t limit = (uint64_t(1) << 32) - ((uint64_t(1) << 32) % span);
    uint64_t r;
    do {
        r = next();
    } while (r >= limit);
    return int(int64_t(min) + int64_t(r % span));
}

float Random::range(float min, float max) {
    // 24 random bits over 2^24 - 1 steps reach both bounds exactly.
    float u = float(next() >> 8) / float((1u << 24) - 1u);
    return min + (max - min) * u;
}

}  // namespace eng

namespace eng {

uint64_t Random::systemSeed() {
    // The C++ library's source of real randomness: the kernel's on Linux, the browser's crypto
    // generator under emscripten.
    std::random_device source;
    const uint64_t bits = (uint64_t(source()) << 32) ^ uint64_t(source());
    return bits & ((uint64_t(1) << 53) - 1);
}

}  // namespace eng
