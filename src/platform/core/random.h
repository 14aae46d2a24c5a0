#pragma once
// The one shared random generator: small, fast and the same on every platform, so a seed replays.

#include <cstdint>

namespace eng {

class StateHash;

class Random {
public:
    explicit Random(uint64_t seed = 0x853c49e6748fea9bULL) { reseed(seed); }
    void reseed(uint64_t seed);
    uint32_t next();
    /// Uniform integer in [min, max); min when the range is empty.
    int range(int min, int max);
    /// Uniform float in [min, max], both bounds included.
    float range(float min, float max);

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
    friend class StateHash;  // hashes where the generator stands
};

}  // namespace eng
