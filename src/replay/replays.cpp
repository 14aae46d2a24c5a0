#include "replay/replays.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "names/cues.h"
#include "names/scenes.h"
#include "platform/core/numbers.h"
#include "platform/render/canvas.h"
#include "platform/sdk/ads.h"
#include "platform/storage/file_ops.h"
#include "platform/storage/file_out.h"
#include "platform/storage/prefs.h"
#include "platform/world/components.h"
#include "replay/content.h"
#include "replay/playback.h"
#include "replay/screens.h"
#include "run/state_hash.h"
#include "run/topkontrolleri.h"
#include "save/keys.h"
#include "sound/sound_setting.h"
#include "stages/skins.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// The page turns the file into a link and offers it (web/page.js).
EM_JS(void, page_share_replay, (const char* base64url), {
    if (Module.topkuleShareReplay) Module.topkuleShareReplay(UTF8ToString(base64url));
});
#endif

namespace replay {

namespace {

// Kept in the switches' file beside the preferences (sound/sound_setting.h), read and written as
// the sound switch is.
constexpr const char* kGhostKey = "ghost";

bool isGame(const eng::Scene& s) { return s.name() == scenes::oyunsahnesi.ad; }

Topkontrolleri* controller(eng::Engine& engine) {
    if (!engine.hasScene()) return nullptr;
    eng::Object* ball = run::ballOf(engine.scene());
    return ball ? ball->getComponent<Topkontrolleri>() : nullptr;
}

nlohmann::json summary(const Replay& r) {
    return {{"frames", r.frames},
            {"height", r.height},
            {"highest", r.highest},
            {"coins", r.coins},
            {"daily", r.daily},
            {"date", r.dailyDate},
            {"seed", r.random.seed},
            {"hash", [&] {
                 char h[17];
                 std::snprintf(h, sizeof h, "%016" PRIx64, r.finalHash);
                 return std::string(h);
             }()}};
}

std::string clock(uint32_t frames) {
    const uint32_t s = frames / 60;
    char t[16];
    std::snprintf(t, sizeof t, "%u:%02u", s / 60, s % 60);
    return t;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Files, dates

bool readReplayFile(const std::string& path, Replay& out, std::string* error) {
    std::string bytes;
    int err = 0;
    bool opened = false;
    if (!eng::readBoundedFile(path, kMaxFileBytes, bytes, err, &opened)) {
        if (error) *error = "cannot read the replay " + path + (opened ? "" : " (no such file)");
        return false;
    }
    std::string why;
    if (!decode(bytes, out, &why)) {
        if (error) *error = path + ": " + why;
        return false;
    }
    if (out.contentVersion != kContentVersion) {
        if (error)
            *error = path + ": recorded with the game's content version " + std::to_string(out.contentVersion) +
                     "; this game plays version " + std::to_string(kContentVersion) + " and would play it wrong";
        return false;
    }
    return true;
}

bool better(const Replay& a, const Replay& b) {
    if (a.height != b.height) return a.height > b.height;
    return a.highest > b.highest;
}

uint32_t todayUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    return uint32_t(t.tm_year + 1900) * 10000u + uint32_t(t.tm_mon + 1) * 100u + uint32_t(t.tm_mday);
}

uint64_t dailySeed(uint32_t yyyymmdd) {
    // splitmix64 of the date: neighbouring days give unrelated columns.
    uint64_t z = uint64_t(yyyymmdd) + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return z & ((uint64_t(1) << 53) - 1);
}

// ---------------------------------------------------------------------------------------------
// The watching controls: a bar under the heads-up display. The watcher's fingers and keys go to
// it and never to the replayed run.

class WatchOverlay : public eng::Overlay {
public:
    explicit WatchOverlay(Replays& owner) : owner_(owner) {}
    bool holdsInput() const override { return false; }
    // Paused, the replayed run stands still: not a frame of it runs.
    bool pausesApp() const override { return paused; }

    void draw(eng::Canvas& canvas) override {
        canvas.fillRect(kBar, eng::rgb(0x10152a, 215));
        const uint32_t done = owner_.frames(), all = owner_.watched_ ? owner_.watched_->frames : 0;
        canvas.drawText(done >= all ? "END" : clock(done), {kBar.x + 6, kBar.y, 84, kBar.h}, 24, eng::rgb(0xffffff),
                        eng::TextAlign::Center, true);
        for (const Control& c : controls()) {
            const bool lit = (c.action == Action::Speed1 && speed == 1) || (c.action == Action::Speed2 && speed == 2) ||
                             (c.action == Action::Speed4 && speed == 4);
            canvas.fillRect(c.rect, lit ? eng::rgb(0xffc83d) : eng::rgb(0x3a4670));
            canvas.drawText(c.label, c.rect, 24, lit ? eng::rgb(0x10152a) : eng::rgb(0xffffff), eng::TextAlign::Center,
                            true);
        }
    }

    /// A watcher's finger went down at p; true when it was on a control.
    bool press(eng::Vec2 p) {
        for (const Control& c : controls())
            if (c.rect.contains(p.x, p.y)) {
                act(c.action);
                return true;
            }
        return false;
    }
    void key(const std::string& k) {
        if (k == "space") act(Action::Pause);
        if (k == "right") speed = std::min(4, speed * 2);
        if (k == "left") speed = std::max(1, speed / 2);
        if (k == "escape") act(Action::Back);
    }

    bool paused = false;
    int speed = 1;

private:
    enum class Action { Pause, Speed1, Speed2, Speed4, Back };
    struct Control {
        eng::RectF rect;
        std::string label;
        Action action;
    };
    static constexpr eng::RectF kBar{16, 146, 508, 60};

    std::vector<Control> controls() const {
        const float y = kBar.y + 6, h = kBar.h - 12;
        return {{{108, y, 100, h}, paused ? "PLAY" : "PAUSE", Action::Pause},
                {{216, y, 60, h}, "x1", Action::Speed1},
                {{284, y, 60, h}, "x2", Action::Speed2},
                {{352, y, 60, h}, "x4", Action::Speed4},
                {{420, y, 98, h}, "BACK", Action::Back}};
    }
    void act(Action a) {
        switch (a) {
            case Action::Pause: paused = !paused; break;
            case Action::Speed1: speed = 1; break;
            case Action::Speed2: speed = 2; break;
            case Action::Speed4: speed = 4; break;
            case Action::Back:
                paused = false;
                owner_.engine_.loadScene(scenes::anamenü.ad);
                break;
        }
    }
    Replays& owner_;
};

// ---------------------------------------------------------------------------------------------
// The service

Replays::Replays(eng::Engine& engine) : engine_(engine) {
    engine_.setSceneWatcher([this](eng::Scene& s, eng::Engine::ScenePhase p) { sceneEvent(s, p); });
    engine_.input().setTap(this);
    cues_ = engine_.cues().listen([this](const eng::Cue& c) {
        if (mode_ != Mode::Recording) return;
        if (c.name == cues::runEnd) {
            runOver_ = true;
            finishDue_ = true;
            runEndHeight_ = c.value;
        } else if (c.name == cues::revive && runOver_) {
            // The run goes on: what happened on the result screen until now is part of it again.
            runOver_ = false;
            finishDue_ = false;
            recorder_.revive(frames());
        }
    });
    engine_.addStateSection("replay", [this] { return state(); });
    engine_.addStateSection("ghost", [this] { return ghostState(); });
}

Replays::~Replays() {
    if (mode_ == Mode::Recording && engine_.hasScene()) {
        if (finishDue_)
            finishRecording(Ending::RunOver);
        else if (!runOver_)
            finishRecording(Ending::Left);
    }
    if (mode_ == Mode::Watching) endWatching();
    engine_.setSceneWatcher(nullptr);
    if (engine_.input().tap() == this) engine_.input().setTap(nullptr);
}

uint32_t Replays::frames() const {
    const RunClock* c = clock_.get();
    return c ? c->frames : 0;
}

void Replays::storeOpened() {
    const std::string& dir = engine_.dataDir();
    if (dir.empty()) return;
    // What a save of these cut short by a crash leaves is the store's to remove.
    for (const char* name : {kLastFile, kBestFile, kDailyFile, sound::kSettingsFile}) engine_.prefs().keepsBeside(name);
    auto load = [&](const char* name, std::optional<Replay>& into) {
        Replay r;
        std::string why;
        const std::string path = dir + "/" + name;
        if (readReplayFile(path, r, &why))
            into = std::move(r);
        else if (why.find("no such file") == std::string::npos)
            engine_.log().write("Replay not kept: " + why);
    };
    load(kLastFile, last_);
    load(kBestFile, best_);
    load(kDailyFile, daily_best_);
    ghostOn_ = sound::loadSwitch(dir, kGhostKey, ghostOn_, nullptr);
}

const Replay* Replays::dailyBest() const {
    return daily_best_ && daily_best_->dailyDate == todayUtc() ? &*daily_best_ : nullptr;
}

void Replays::sceneEvent(eng::Scene& scene, eng::Engine::ScenePhase phase) {
    using P = eng::Engine::ScenePhase;
    if (!isGame(scene)) {
        // The menu ends the daily climbs.
        if (scene.name() == scenes::anamenü.ad) {
            // (Not a menu built while a daily climb is on its way: --daily asks for the climb
            // before the first scene, the menu, opens.)
            if (phase == P::Building && !dailyStarting_) daily_ = false;
            if (phase == P::Built) addMenuButtons(scene, *this);
        }
        return;
    }
    switch (phase) {
        case P::Building:
            if (pendingWatch_)
                beginWatching(scene);
            else
                beginRecording(scene);
            break;
        case P::Built:
            addRunButtons(scene, mode_ == Mode::Watching ? nullptr : this);
            addClock(scene);
            if (mode_ == Mode::Recording && ghostOn_) addGhost(scene);
            break;
        case P::Ending:
            if (mode_ == Mode::Recording) {
                // The scene goes at the end of a frame: did that frame run without its step?
                const bool leaving = engine_.stepsHeldForLeaving();
                if (finishDue_)
                    finishRecording(Ending::RunOver, leaving);
                else if (!runOver_)
                    finishRecording(Ending::Left, leaving);
                mode_ = Mode::Idle;
            } else if (mode_ == Mode::Watching) {
                // A run that was left ends as its scene does: the state then is its last.
                if (watched_ && !watchedHash_ && frames() >= watched_->frames) watchedHash_ = run::stateHash(engine_);
                endWatching();
            }
            ghost_.reset();
            break;
    }
}

void Replays::beginRecording(eng::Scene& scene) {
    (void)scene;
    mode_ = Mode::Recording;
    dailyStarting_ = false;
    if (daily_) engine_.random().reseed(dailySeed(todayUtc()));
    recording_ = Replay();
    recording_.contentVersion = kContentVersion;
    recording_.daily = daily_;
    recording_.dailyDate = daily_ ? todayUtc() : 0;
    recording_.random = engine_.random().snapshot();
    eng::PrefStore& p = engine_.prefs();
    recording_.startCoins = p.getInt(keys::altınıkaydet);
    recording_.startBest = p.getFloat(keys::eskiskor);
    recording_.skin = uint8_t(std::clamp(p.getInt(keys::topdeğişti), 0, 6));
    recorder_.begin();
    runOver_ = finishDue_ = false;
    // A run begins with no finger down, here as in its replay: one held from the screen before
    // is let go (it holds no button of this scene anyway).
    engine_.input().apply({eng::InputEvent::Kind::ReleaseAll, 0, {}, {}, false});
}

void Replays::addClock(eng::Scene& scene) {
    eng::Object& o = scene.create("replayclock");
    auto& c = o.add<RunClock>();
    c.ball = run::ballOf(scene);
    c.onFrame = [this](RunClock& clock) { onRunFrame(clock); };
    clock_ = &c;
}

void Replays::addGhost(eng::Scene& scene) {
    const Replay* r = daily_ ? dailyBest() : (best_ ? &*best_ : nullptr);
    if (!r) return;
    // A run that was left ends with the press that left it: the ghost stops short of it.
    ghost_ = std::make_unique<Playback>(*r, r->ending == Ending::Left && r->frames > 0 ? r->frames - 1 : r->frames);
    eng::Object& g = scene.create("hayalet");
    auto& sprite = g.add<eng::SpriteRenderer>();
    sprite.sprite = skins::picture(r->skin);
    if (eng::Object* ball = run::ballOf(scene))
        if (auto* own = ball->getComponent<eng::SpriteRenderer>()) {
            sprite.size = own->size;
            sprite.order = own->order - 1;
        }
    sprite.tint = eng::Color{255, 255, 255, 110};
    eng::Vec3 at;
    if (ghost_->ball(at)) g.setLocalPosition(at);
    ghostBall_ = &g;
}

void Replays::onRunFrame(RunClock& clock) {
    (void)clock;
    if (!ghost_) return;
    eng::Object* g = ghostBall_.get();
    if (!ghost_->step()) {
        if (g) g->setActive(false);
        return;
    }
    eng::Vec3 at;
    if (g && ghost_->ball(at)) g->setPosition({at.x, at.y, g->position().z});
}

void Replays::setGhostOn(bool on) {
    ghostOn_ = on;
    // A second copy of the game on the folder writes nothing there, as with the sound switch.
    // (While a replay is watched the engine holds a store of its own, standing in for the
    // player's.)
    if (engine_.prefs().holdsFolder())
        sound::saveSwitch(engine_.dataDir(), kGhostKey, on, "Ghost setting", engine_.log(),
                          engine_.folderFiles().get());
    if (!on) {
        ghost_.reset();
        if (eng::Object* g = ghostBall_.get()) g->setActive(false);
    } else if (mode_ == Mode::Recording && !ghost_ && engine_.hasScene()) {
        // Switched on during a run: the ghost catches up with it at once.
        addGhost(engine_.scene());
        for (uint32_t i = 0, n = frames(); ghost_ && i < n && ghost_->step(); ++i) {
        }
    }
}

void Replays::finishRecording(Ending ending, bool leaving) {
    const uint32_t n = frames();
    recording_.events = recorder_.eventsBefore(n);
    recording_.frames = n;
    recording_.ending = ending;
    // Whoever asked for it (a press in the file or the program between two frames, which the
    // file does not hold), the playback asks for the leaving before that frame too.
    recording_.lastFrameLeaving = leaving;
    recording_.finalHash = run::stateHash(engine_);
    Topkontrolleri* ctl = controller(engine_);
    recording_.height = ending == Ending::RunOver ? runEndHeight_ : (ctl ? ctl->yükseltideğeri : 0.0f);
    recording_.highest = clock_ ? clock_->highest : 0.0f;
    recording_.coins = ctl ? ctl->altınsayısı - recording_.startCoins : 0;
    finishDue_ = false;
    // A run of no frames is no run (the scene opened and went at once).
    if (n > 0) keep(recording_);
}

void Replays::keep(const Replay& r) {
    // A file no reader takes is not written: a run of over an hour, or of more events than a
    // replay holds, is not kept.
    if (r.frames > kMaxFrames || r.events.size() > kMaxEvents) {
        engine_.log().write("Replay not kept: the run is longer than a replay holds (an hour)");
        return;
    }
    const std::string bytes = encode(r);
    auto save = [&](const char* name) {
        std::string why;
        if (!engine_.prefs().saveBeside(name, bytes, &why) && !why.empty())
            engine_.log().write(std::string("Replay ") + name + " not saved: " + why);
    };
    last_ = r;
    save(kLastFile);
    if (!best_ || better(r, *best_)) {
        best_ = r;
        save(kBestFile);
    }
    if (r.daily && (!dailyBest() || better(r, *dailyBest()))) {
        daily_best_ = r;
        save(kDailyFile);
    }
}

bool Replays::watch(const Replay& r) {
    if (r.contentVersion != kContentVersion) {
        engine_.log().write("Replay refused: recorded with content version " + std::to_string(r.contentVersion) +
                            "; this game plays version " + std::to_string(kContentVersion));
        return false;
    }
    pendingWatch_ = r;
    engine_.loadScene(scenes::oyunsahnesi.ad);
    if (engine_.timeScale() == 0.0f) engine_.setTimeScale(1.0f);
    return true;
}

void Replays::beginWatching(eng::Scene& scene) {
    (void)scene;
    mode_ = Mode::Watching;
    watched_ = std::move(pendingWatch_);
    watchedHash_.reset();
    pendingWatch_.reset();
    // The run is watched on a store of its own: nothing it picks up reaches the player's.
    auto standIn = std::make_unique<eng::PrefStore>("", engine_.log());
    standIn->standInFor(engine_.prefs());
    keptStore_ = engine_.swapPrefs(std::move(standIn));
    prepareRun(engine_, *watched_);
    engine_.setReplaying(true);
    auto& ads = eng::ads::AdNetwork::instance();
    previousFill_ = int(ads.fill());
    // No advert loads, so a press on the result screen's video button does nothing; a revive
    // comes from the replay.
    ads.setFill(eng::ads::Fill::NoFill);
    feeder_ = std::make_unique<Feeder>(&watched_->events);
    overlay_ = std::make_unique<WatchOverlay>(*this);
    engine_.addOverlay(overlay_.get());
    engine_.input().apply({eng::InputEvent::Kind::ReleaseAll, 0, {}, {}, false});
}

void Replays::endWatching() {
    if (watched_) {
        lastWatched_ = {{"frames", frames()}, {"of", watched_->frames}};
        if (watchedHash_) {
            char h[17];
            std::snprintf(h, sizeof h, "%016" PRIx64, *watchedHash_);
            lastWatched_["endHash"] = h;
        }
        lastWatched_["matches"] = watchedHash_ && *watchedHash_ == watched_->finalHash;
    }
    if (overlay_) engine_.removeOverlay(overlay_.get());
    overlay_.reset();
    feeder_.reset();
    if (keptStore_) engine_.swapPrefs(std::move(keptStore_));
    engine_.setReplaying(false);
    eng::ads::AdNetwork::instance().setFill(eng::ads::Fill(previousFill_));
    if (engine_.timeScale() == 0.0f) engine_.setTimeScale(1.0f);
    watched_.reset();
    watchedHash_.reset();
    mode_ = Mode::Idle;
}

void Replays::beforeFrame() {
    if (pendingStart_ && engine_.hasScene()) {
        watch(*pendingStart_);
        pendingStart_.reset();
    }
    if (mode_ == Mode::Recording && finishDue_) finishRecording(Ending::RunOver);
    if (mode_ != Mode::Watching || !overlay_ || overlay_->paused) return;
    // At ×2 and ×4 the frames between two shown ones run undrawn.
    for (int i = 1; i < overlay_->speed && mode_ == Mode::Watching && frames() < watched_->frames; ++i) {
        feedWatched();
        const bool headless = engine_.headless();
        engine_.setHeadless(true);
        engine_.frame(1.0f / 60.0f);
        engine_.setHeadless(headless);
    }
    if (mode_ == Mode::Watching && frames() < watched_->frames) feedWatched();
    // Played to its last frame: the state then, to set against the file's.
    if (mode_ == Mode::Watching && !watchedHash_ && frames() >= watched_->frames)
        watchedHash_ = run::stateHash(engine_);
}

void Replays::feedWatched() {
    if (watched_->lastFrameLeaving && frames() + 1 == watched_->frames) engine_.loadScene(scenes::anamenü.ad);
    feeder_->feed(engine_.input(), frames(), [this] {
        if (Topkontrolleri* ctl = controller(engine_)) ctl->ödül();
    });
}

bool Replays::take(eng::InputEvent& e, bool reachesGame) {
    switch (mode_) {
        case Mode::Recording: recorder_.take(e, reachesGame, engine_.input(), frames()); return true;
        case Mode::Watching:
            if (overlay_) {
                if (e.kind == eng::InputEvent::Kind::Down) overlay_->press(e.at);
                if (e.kind == eng::InputEvent::Kind::Key && e.down) overlay_->key(e.key);
            }
            return false;
        case Mode::Idle: break;
    }
    return true;
}

void Replays::startDaily() {
    daily_ = true;
    dailyStarting_ = true;
    engine_.loadScene(scenes::oyunsahnesi.ad);
}

std::string Replays::shareLast() {
    if (!last_) return "NO RUN TO SHARE";
    const std::string bytes = encode(*last_);
#ifdef __EMSCRIPTEN__
    page_share_replay(toBase64Url(bytes).c_str());
    return "LINK READY";
#else
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char name[64];
    std::snprintf(name, sizeof name, "topkule-%04d%02d%02d-%02d%02d%02d-%dm.tkr", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, int(eng::shownInteger(last_->height)));
    const std::string dir = engine_.dataDir().empty() ? std::string(".") : engine_.dataDir();
    const std::string path = dir + "/" + name;
    std::string why;
    if (!eng::writeWholeFile(path, bytes, &why)) {
        engine_.log().write("Replay not shared: cannot write " + path + ": " + why);
        return "COULD NOT SAVE";
    }
    engine_.log().write("Replay saved to " + path + " (play it with: topkule --replay " + path + ")");
    shared_ = path;
    // The card has room for the file's name; its folder is the data folder (the log has the path).
    return std::string("SAVED: ") + name;
#endif
}

int Replays::verify(const std::string& path) {
    Replay r;
    std::string why;
    if (!readReplayFile(path, r, &why)) {
        std::fprintf(stderr, "topkule: %s\n", why.c_str());
        return 2;
    }
    auto& ads = eng::ads::AdNetwork::instance();
    const eng::ads::Fill fill = ads.fill();
    ads.setFill(eng::ads::Fill::NoFill);
    Playback p(r);
    const Outcome o = p.playToEnd();
    ads.setFill(fill);
    // The verdict is the exit status; the line is for a person.
    (void)std::printf("%s\n", verdictLine(path, r, o).c_str());
    (void)std::fflush(stdout);
    return o.hash == r.finalHash && o.frames == r.frames ? 0 : 1;
}

void Replays::watchAtStart(const std::string& path) {
    Replay r;
    std::string why;
    if (!readReplayFile(path, r, &why)) {
        engine_.log().write(why);
        return;
    }
    pendingStart_ = std::move(r);
}

nlohmann::json Replays::state() const {
    nlohmann::json j = {{"mode", mode_ == Mode::Recording  ? "recording"
                                 : mode_ == Mode::Watching ? "watching"
                                                           : "idle"},
                        {"frame", frames()},
                        {"daily", daily_},
                        {"today", todayUtc()},
                        {"dailySeed", dailySeed(todayUtc())}};
    if (mode_ == Mode::Watching && watched_ && overlay_) {
        j["watched"] = summary(*watched_);
        j["speed"] = overlay_->speed;
        j["paused"] = overlay_->paused;
        j["ended"] = frames() >= watched_->frames;
        if (watchedHash_) {
            char h[17];
            std::snprintf(h, sizeof h, "%016" PRIx64, *watchedHash_);
            j["endHash"] = h;
            j["matches"] = *watchedHash_ == watched_->finalHash;
        }
    }
    j["last"] = last_ ? summary(*last_) : nlohmann::json();
    j["best"] = best_ ? summary(*best_) : nlohmann::json();
    j["dailyBest"] = dailyBest() ? summary(*dailyBest()) : nlohmann::json();
    if (!lastWatched_.is_null()) j["lastWatched"] = lastWatched_;
    if (!shared_.empty()) j["shared"] = shared_;
    return j;
}

nlohmann::json Replays::ghostState() const {
    nlohmann::json j = {{"on", ghostOn_}, {"running", ghost_ != nullptr && !ghost_->over()}};
    if (const eng::Object* g = ghostBall_.get(); g && ghost_ && !ghost_->over()) {
        j["x"] = g->position().x;
        j["y"] = g->position().y;
    }
    return j;
}

}  // namespace replay
