#pragma once
// The hash of a world's state, to the bit: two runs with the same hash are the same run. The engine
// hashes what it owns (a body, the generator, where every object in play stands); the game adds its
// own fields in the same hash (run/state_hash.h). FNV-1a over the values' bytes in a fixed order.

#include <cstdint>
#include <cstring>

namespace eng {

class Engine;
class RigidBody;
class Scene;

class StateHash {
public:
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t k = 0; k < n; ++k) value_ = (value_ ^ b[k]) * kPrime;
    }
    void add(float v) {
        uint32_t u = 0;
        std::memcpy(&u, &v, sizeof u);
        bytes(&u, sizeof u);
    }
    void add(int64_t v) { bytes(&v, sizeof v); }
    uint64_t value() const { return value_; }

    /// A body's position, angle, both velocities and whether it is simulated (nothing without a body).
    void addBody(const RigidBody& body);
    /// The engine's generator.
    void addRandom(Engine& engine);
    /// Where every object of the scene in play stands (not the templates, not the screen's
    /// widgets), then how many there are.
    void addWorld(const Scene& scene);

private:
    static constexpr uint64_t kPrime = 1099511628211ull;
    uint64_t value_ = 1469598103934665603ull;
};

}  // namespace eng
