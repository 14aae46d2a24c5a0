#pragma once
// The hash of a run's state that a replay ends with: the ball's body (where, how it moves, how it
// turns, to the bit), the run's lives, coins and blocks, the generator, and where every object of
// the world stands. Two runs with the same hash are the same run.

#include <cstdint>

namespace eng {
class Engine;
}

namespace replay {

/// The game scene's state in the engine; 0 when no game scene is open.
uint64_t stateHash(eng::Engine& engine);

}  // namespace replay
