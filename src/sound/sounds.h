#pragma once
// The game's sounds and its two music pieces, by the names the audio service, the state dump and
// the scenes know them by. The effects are synthesised at start-up (a few milliseconds in all);
// the music is played by the sequencer as it is heard.

#include "platform/audio/audio.h"

namespace sound {

inline constexpr const char* jump = "jump";
inline constexpr const char* land = "land";
inline constexpr const char* coin = "coin";  ///< one ping, played higher the more the coin is worth
inline constexpr const char* chest = "chest";
inline constexpr const char* hit = "hit";
inline constexpr const char* life = "life";
inline constexpr const char* blockPickup = "block";
inline constexpr const char* blockFixed = "fixed";
inline constexpr const char* tap = "tap";
inline constexpr const char* purchase = "purchase";
inline constexpr const char* select = "select";
inline constexpr const char* runEnd = "run-end";
inline constexpr const char* revive = "revive";

inline constexpr const char* menuMusic = "music:menu";  ///< the menu, the store and the connection check
inline constexpr const char* runMusic = "music:run";    ///< a run

/// Synthesises every effect into the service.
void addEffects(eng::Audio& audio);
/// Registers the two pieces.
void addMusic(eng::Audio& audio);

}  // namespace sound
