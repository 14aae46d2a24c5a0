#pragma once
// The game's replays: every run of the game scene recorded as it is played, the last and the best
// (and today's daily best) kept beside the preferences, a recorded run watched with pause and
// ×1/×2/×4, the best run's ghost beside the ball, and the daily climb. It answers the engine at
// three points: as the game scene is built and ends (the scene watcher), on each event on its way
// to the game (the input tap), and before each frame (the program's beforeFrame).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/world/engine.h"
#include "platform/world/input.h"
#include "replay/format.h"
#include "replay/tape.h"

namespace replay {

class Playback;
class WatchOverlay;

/// The files beside the preference file.
inline constexpr const char* kLastFile = "replay-last.tkr";
inline constexpr const char* kBestFile = "replay-best.tkr";
inline constexpr const char* kDailyFile = "replay-daily.tkr";

/// Reads a replay file (at most kMaxFileBytes). False with one line (naming the file) when it is
/// missing, unreadable, damaged, or from another content version.
bool readReplayFile(const std::string& path, Replay& out, std::string* error);

/// a is the better run: higher by its height, then by its highest point.
bool better(const Replay& a, const Replay& b);

/// Today's date in UTC as yyyymmdd, and the daily climb's seed of a date: every player gets the
/// same column that day.
uint32_t todayUtc();
uint64_t dailySeed(uint32_t yyyymmdd);

class Replays : public eng::InputTap {
public:
    explicit Replays(eng::Engine& engine);
    ~Replays() override;
    Replays(const Replays&) = delete;
    Replays& operator=(const Replays&) = delete;

    /// Once the store is open: the kept replays and the ghost switch are read from its folder.
    void storeOpened();
    /// Before each frame's events: finishes a recording whose run ended in the last frame, and
    /// plays the watched replay's events of this frame (and at ×2 and ×4 the frames between).
    void beforeFrame();

    // --- what the screens offer ---
    const std::optional<Replay>& last() const { return last_; }
    const std::optional<Replay>& best() const { return best_; }
    /// Today's daily best, if one was played today.
    const Replay* dailyBest() const;
    /// Watches a replay from the menu or the result screen (the game scene is loaded at the end
    /// of this frame). False with a reason in the log when it cannot be played.
    bool watch(const Replay& r);
    /// The next runs, until the menu opens again, climb today's column.
    void startDaily();
    bool dailyRun() const { return daily_; }
    bool watching() const { return mode_ == Mode::Watching || pendingWatch_.has_value(); }
    /// The ghost switch of the pause panel, kept in the settings file.
    bool ghostOn() const { return ghostOn_; }
    void setGhostOn(bool on);
    /// Shares the last run: in a browser a link to it (the page's share sheet or the clipboard),
    /// on the desktop a file in the data folder. What happened, in a few words for the screen.
    std::string shareLast();

    /// Plays a replay file headless and prints its one line; the exit status (0 the same run,
    /// 1 another, 2 the file could not be played).
    static int verify(const std::string& path);
    /// A replay file to watch as the program starts (--replay FILE in a window); a bad one is
    /// reported in one line and the menu opens as usual.
    void watchAtStart(const std::string& path);

    /// The state dump's "replay" and "ghost" sections.
    nlohmann::json state() const;
    nlohmann::json ghostState() const;

    // InputTap
    bool take(eng::InputEvent& event, bool reachesGame) override;

private:
    enum class Mode { Idle, Recording, Watching };
    void sceneEvent(eng::Scene& scene, eng::Engine::ScenePhase phase);
    void beginRecording(eng::Scene& scene);
    void beginWatching(eng::Scene& scene);
    void addClock(eng::Scene& scene);
    void addGhost(eng::Scene& scene);
    void onRunFrame(RunClock& clock);
    /// The recording as it stands after `frames`; stores it as the last run (and best).
    /// leaving: the scene's leaving had been asked for before the last frame stepped.
    void finishRecording(Ending ending, bool leaving = false);
    /// Hands the watched run its events of the next frame; before its last, when the run's scene
    /// was already being left then, asks for the menu as its leaving.
    void feedWatched();
    void keep(const Replay& r);
    void endWatching();
    uint32_t frames() const;

    eng::Engine& engine_;
    Mode mode_ = Mode::Idle;
    Recorder recorder_;
    Replay recording_;
    bool runOver_ = false;    // the recorded run is over (it may still be revived)
    bool finishDue_ = false;  // the run ended in the last frame: finish before the next
    float runEndHeight_ = 0.0f;
    eng::Ref<RunClock> clock_;
    eng::Cues::Listening cues_;

    std::optional<Replay> last_, best_, daily_best_;
    bool daily_ = false;
    bool dailyStarting_ = false;  // asked for, its game scene not built yet
    bool ghostOn_ = true;

    // Watching
    std::optional<Replay> watched_;
    std::optional<Replay> pendingWatch_;
    std::optional<Replay> pendingStart_;
    std::optional<uint64_t> watchedHash_;  // the state once the watched replay's frames are played
    std::string shared_;                   // the file the last share wrote
    nlohmann::json lastWatched_;           // how the watch that ended last came out
    std::unique_ptr<Feeder> feeder_;
    std::unique_ptr<eng::PrefStore> keptStore_;
    std::unique_ptr<WatchOverlay> overlay_;
    int previousFill_ = 0;

    // The ghost
    std::unique_ptr<Playback> ghost_;
    eng::ObjectRef ghostBall_;

    friend class WatchOverlay;
};

}  // namespace replay
