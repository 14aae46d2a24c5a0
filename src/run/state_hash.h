#pragma once
// The hash of a run's state: the ball's body (where, how it moves, how it turns, to the bit), the
// run's lives, coins and blocks, the generator, and where every object of the world stands. Two
// runs with the same hash are the same run.

#include <cstdint>

namespace eng {
class Engine;
class Object;
class Scene;
}  // namespace eng

namespace run {

/// The run's ball: the root object that carries the ball's controller; none outside a run.
eng::Object* ballOf(const eng::Scene& scene);

/// The open scene's state; 0 when no scene is open.
uint64_t stateHash(eng::Engine& engine);

}  // namespace run
