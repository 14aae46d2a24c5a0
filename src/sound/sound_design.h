#pragma once
// The game's sound: which moment makes which sound. It registers the effects and the two pieces,
// turns the sound on or off as the settings file says, and answers the engine's cues. It only
// listens: a run plays the same with it or without it.

#include <cstdint>

#include "platform/core/cues.h"
#include "platform/world/engine.h"
#include "platform/world/widgets.h"

namespace sound {

class SoundDesign {
public:
    /// Listens from here until it goes; keep it as long as the engine runs scenes.
    explicit SoundDesign(eng::Engine& engine);

    /// How much higher a coin of this value pings: 1 for a single coin up to an octave for 50,
    /// in whole semitones (5 a fourth up, 10 a fifth).
    static float coinPitch(float value);

private:
    void answer(const eng::Cue& cue);
    /// A steering button of the run is held: its taps make no tick over the ball's own sounds.
    bool steering();

    eng::Engine& engine_;
    eng::Cues::Listening listening_;
    uint64_t lastLanding_ = 0;  ///< the frame of the last landing heard or not
    size_t landingScene_ = 0;   ///< the scene load of that landing
    size_t steeringScene_ = 0;  ///< the scene load the refs below were found in
    eng::Ref<eng::Button> steeringButtons_[3];
};

/// The sound switch: every sound and the music off, or on again, and the choice kept in the
/// settings file beside the preference file.
void setSoundOn(eng::Engine& engine, bool on);

}  // namespace sound
