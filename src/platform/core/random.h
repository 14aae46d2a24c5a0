#pragma once
// The one shared random generator: small, fast and the same on every platform, so a seed replays.

#include <cstdint>

namespace eng {

class Random {
public:
    explicit Random(uint64_t seed = 0x853c49e6748fea9bULL) { reseed(seed); }
    void reseed(uint64_t seed);
    /// The seed of the last reseed: what a run of this generator can be told again with --seed.
    uint64_t seed() const { return seed_; }
    /// A seed from the system's random source, below 2^53 so that it reads back exactly from the
    /// state's JSON in any language.
    static uint64_t systemSeed();

    /// Where the generator stands: taken at a run's start and given back to play the run again.
    struct State {
        uint64_t seed = 0;
        uint64_t state = 0;
        uint64_t inc = 0;
        bool operator==(const State&) const = default;
    };
    State snapshot() const { return {seed_, state_, inc_}; }
    void restore(const State& s) {
        seed_ = s.seed;
        state_ = s.state;
        inc_ = s.inc | 1u;
    }
    uint32_t next();
    /// Uniform integer in [min, max); min when the range is empty.
    int range(int min, int max);
    /// Uniform float in [min, max], both bounds included.
    float range(float min, float max);

private:
    uint64_t seed_ = 0;
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

}  // namespace eng
