#pragma once
// The game's cues, spelt once here for the components that raise them and the code that listens.

namespace cues {

// The moments of a run and of the screens that the sound and the effects answer (see
// platform/core/cues.h). A cue's value is what the moment is worth; its place, where it happened.
inline constexpr const char* jump = "jump";          ///< the jump force went in
inline constexpr const char* land = "land";          ///< the ball started touching ground
inline constexpr const char* coin = "coin";          ///< a coin picked up; value: its coins
inline constexpr const char* chest = "chest";        ///< a chest paid out; value: its coins
inline constexpr const char* hit = "hit";            ///< a spike or bomb; value: the lives left
inline constexpr const char* life = "life";          ///< an extra life; value: the lives now
inline constexpr const char* blockPickup = "block";  ///< a placeable block collected; value: the count
inline constexpr const char* blockFixed = "fixed";   ///< a dropped block let go and fixed for good
inline constexpr const char* purchase = "purchase";  ///< a skin bought in the store; value: its number
inline constexpr const char* select = "select";      ///< a skin chosen in the store; value: its number
inline constexpr const char* runEnd = "run-end";     ///< the last life lost; value: the run's height
inline constexpr const char* revive = "revive";      ///< the rewarded video gave the run back
inline constexpr const char* top = "top";            ///< the ball stands on the column's last block, once a run

}  // namespace cues
