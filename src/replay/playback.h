#pragma once
// A replay played in an engine of its own: headless, its preferences in memory as they stood when
// the run began, the outside world as it was (replaying), frame by frame as fast as it goes. The
// headless check of a replay (--replay FILE --headless) and the ghost both play this way. What the
// run does with the shared advert instance (a press on MAIN MENU shows the full-screen advert)
// stays in that engine: it reaches only an instance of its own.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/world/engine.h"
#include "replay/format.h"
#include "replay/tape.h"

class reklam;

namespace replay {

/// What a played replay came to.
struct Outcome {
    uint32_t frames = 0;
    uint64_t hash = 0;
    float height = 0.0f;
    float highest = 0.0f;
    int32_t coins = 0;
};

/// A replay's run as it begins: the generator where it stood, the store's values the run reads.
void prepareRun(eng::Engine& engine, const Replay& r);

/// The run's height as the result screen shows it (RunOver) or as the controller holds it.
float runHeight(eng::Engine& engine, const Replay& r);

class Playback {
public:
    /// `until`: the frames to play (at most the replay's); the replay's all by default.
    explicit Playback(Replay r, uint32_t until = UINT32_MAX);
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    /// One frame; false once the replay is over (its frames played, or its scene left).
    bool step();
    bool over() const { return over_; }
    /// Plays what is left, as fast as it goes.
    Outcome playToEnd();
    const Outcome& outcome() const { return outcome_; }
    const Replay& replay() const { return r_; }
    eng::Engine& engine() { return *engine_; }
    /// Where the run's ball is (world units), if the game scene is still up.
    bool ball(eng::Vec3& at) const;

private:
    void finish();
    Replay r_;
    uint32_t until_;
    std::unique_ptr<eng::Engine> engine_;
    Feeder feeder_;
    eng::Ref<RunClock> clock_;
    Outcome outcome_;
    float runEndHeight_ = 0.0f;
    bool runEnded_ = false;
    bool over_ = false;
    eng::Cues::Listening runEnd_;
    // The shared advert instance of the playback's engine, if its run went to a scene with one:
    // its own, never the program's (AdvertScope).
    std::weak_ptr<reklam> adverts_;
};

/// The one line the headless check prints, e.g. "replay climb.tkr: 10800 frames, hash
/// 0123456789abcdef matches the file's; height 54 M, highest 61 M, 310 coins".
std::string verdictLine(const std::string& name, const Replay& r, const Outcome& o);

}  // namespace replay
