/*
 * Plays a recorded run again in a headless engine of its own and measures how it comes out. The
 * constructor opens the run's scene, whose watcher restores the recorded start during the build
 * and then attaches a clock that counts frames. Each step feeds in the events due at the clock's
 * count and runs one frame. The outcome is taken at the frame limit, or earlier if the scene ends,
 * and verdictLine compares it with the recording.
 */
#include "replay/playback.h"

#include <cinttypes>
#include <cstdio>

#include "ads/reklam.h"
#include "names/cues.h"
#include "names/scenes.h"
#include "platform/core/numbers.h"
#include "platform/storage/prefs.h"
#include "replay/screens.h"
#include "run/state_hash.h"
#include "run/topkontrolleri.h"
#include "save/keys.h"
#include "stages/stages.h"

namespace replay {

namespace {

Topkontrolleri* controller(eng::Engine& engine) {
    if (!engine.hasScene()) return nullptr;
    eng::Object* ball = run::ballOf(engine.scene());
    return ball ? ball->getComponent<Topkontrolleri>() : nullptr;
}

}  // namespace

// Called while the scene is being built, so whatever the build draws or reads already starts from
// the recorded state.
void prepareRun(eng::Engine& engine, const Replay& r) {
    engine.random().restore(r.random);
    eng::PrefStore& p = engine.prefs();
    p.setInt(keys::altınıkaydet, r.startCoins);
    p.setFloat(keys::eskiskor, r.startBest);
    p.setInt(keys::topdeğişti, r.skin);
}

float runHeight(eng::Engine& engine, const Replay& r) {
    (void)r;
    Topkontrolleri* ctl = controller(engine);
    return ctl ? ctl->yükseltideğeri : 0.0f;
}

// A limit past the recording is cut to its length: until 500 on a 300-frame run plays 300.
Playback::Playback(Replay r, uint32_t until)
    : r_(std::move(r)),
      until_(std::min(until, r_.frames)),
      engine_(std::make_unique<eng::Engine>()),
      feeder_(&r_.events) {
    const AdvertScope own(adverts_);
    eng::Engine& e = *engine_;
    e.setHeadless(true);
    e.log().setEcho(false);
    e.setReplaying(true);
    stages::registerAll(e);
    e.setSceneWatcher([this](eng::Scene& s, eng::Engine::ScenePhase phase) {
        if (s.name() != scenes::oyunsahnesi.ad) return;
        switch (phase) {
            case eng::Engine::ScenePhase::Building: prepareRun(*engine_, r_); break;
            case eng::Engine::ScenePhase::Built: {
                addRunButtons(s, nullptr);
                eng::Object& o = s.create("replayclock");
                auto& c = o.add<RunClock>();
                c.ball = run::ballOf(s);
                clock_ = &c;
                break;
            }
            case eng::Engine::ScenePhase::Ending:
                if (!over_) finish();
                break;
        }
    });
    runEnd_ = e.cues().listen([this](const eng::Cue& c) {
        if (c.name == cues::runEnd) {
            runEnded_ = true;
            runEndHeight_ = c.value;
        }
    });
    e.openScene(scenes::oyunsahnesi.ad);
    if (until_ == 0) finish();
}

Playback::~Playback() {
    // The scene's end is no news once the playback goes.
    engine_->setSceneWatcher(nullptr);
}

bool Playback::step() {
    if (over_) return false;
    const AdvertScope own(adverts_);
    RunClock* c = clock_.get();
    // Events carry the number of frames done before them, so this count picks those due now; in a
    // 300-frame run, 299 means the last frame is next.
    const uint32_t done = c ? c->frames : 0;
    // The run's scene was being left as its last frame ran: that frame runs without its step here
    // too (the events' own request, if they make one, comes after and stands).
    if (r_.lastFrameLeaving && until_ == r_.frames && done + 1 == r_.frames) engine_->loadScene(scenes::anamenü.ad);
    feeder_.feed(engine_->input(), done, [this] {
        // A revive continues the run, so the height noted at the earlier end no longer counts.
        runEnded_ = false;
        if (Topkontrolleri* ctl = controller(*engine_)) ctl->ödül();
    });
    engine_->frame(1.0f / 60.0f);
    // The clock is fetched again because the frame may have ended the scene, and finish may
    // already have run through the watcher.
    if (!over_ && (c = clock_.get()) && c->frames >= until_) finish();
    return !over_;
}

void Playback::finish() {
    over_ = true;
    outcome_.frames = clock_ ? clock_->frames : 0;
    outcome_.hash = run::stateHash(*engine_);
    outcome_.height = runEnded_ ? runEndHeight_ : runHeight(*engine_, r_);
    outcome_.highest = clock_ ? clock_->highest : 0.0f;
    // The controller's count includes the starting balance: 130 now from 100 at the start gives
    // 30.
    if (Topkontrolleri* ctl = controller(*engine_)) outcome_.coins = ctl->altınsayısı - r_.startCoins;
}

Outcome Playback::playToEnd() {
    while (step()) {
    }
    return outcome_;
}

bool Playback::ball(eng::Vec3& at) const {
    if (!engine_->hasScene()) return false;
    eng::Object* b = run::ballOf(engine_->scene());
    if (!b) return false;
    at = b->position();
    return true;
}

std::string verdictLine(const std::string& name, const Replay& r, const Outcome& o) {
    char line[512];
    // Heights and coins are printed but not compared; a playback stopped early differs by its
    // frame count alone.
    const bool same = o.hash == r.finalHash && o.frames == r.frames;
    std::snprintf(line, sizeof line,
                  "replay %s: %" PRIu32 " frames, hash %016" PRIx64 " %s %016" PRIx64
                  "; height %d M, highest %d M, %d coins",
                  name.c_str(), o.frames, o.hash, same ? "matches the file's" : "DIFFERS from the file's", r.finalHash,
                  int(eng::shownInteger(o.height)), int(eng::shownInteger(o.highest)), int(o.coins));
    return line;
}

}  // namespace replay
