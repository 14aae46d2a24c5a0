#pragma once
// The version of the game's content that a replay was recorded with. A replay plays the same only
// in the game that recorded it: the same physics, scenes, column, catalogue and controller. Any
// change that moves a recorded run (a tuning number, a block, the order of the generator's draws)
// takes a new number here; tests/replay_test.cpp holds the hash of a recorded climb that such a
// change breaks, so it cannot go unnoticed.

#include <cstdint>

namespace replay {

// 2: blocks reach into a wall beside a narrow gap, hazards stand on a stretch of their own at their
// block's end toward the middle and are passed from below, the run pauses when the app goes to the
// background.
inline constexpr uint32_t kContentVersion = 2;

}  // namespace replay
