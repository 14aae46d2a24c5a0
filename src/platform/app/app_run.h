#pragma once
// One run of the program, as the desktop's loop and the browser's animation frames both drive it:
// the engine set up from the options and the program's hooks, the data folder opened once the
// input has proved good, the first scene, the steps of each frame in their order, and the end.
// The runners add what only they have: the window or the page, the script's source, signals.

#include <memory>
#include <string>

#include "platform/app/app.h"
#include "platform/world/engine.h"

namespace eng {

class ScriptRunner;

class AppRun {
public:
    /// Makes the engine and sets it up: the user agent, headless or not, the seed, then the
    /// program's setup hook (which registers the scenes).
    AppRun(const AppHooks& hooks, const AppOptions& opt);
    /// Runs the program's teardown if finish() has not.
    ~AppRun();
    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;

    Engine& engine() { return *engine_; }
    const AppOptions& options() const { return opt_; }

    /// False with the error line when --scene names no scene of the program's.
    bool sceneKnown(std::string* error) const;
    /// Opens the data folder's preference store with the program's rules, lets the program open
    /// its other files there (storeOpened), then opens the first scene: --scene, or build index 0.
    void begin(const std::string& dataDir);

    /// The run is over before the next frame: a quit was asked for, or --frames are done.
    bool over() const;
    /// How many frames are due after realDt seconds of real time. Every frame of the game is
    /// exactly 1/60 s, in a window as headless, so that what a player does in a window plays back
    /// the same anywhere (a replay): a window runs as many frames as real time has made due (0 on
    /// a screen faster than 60 Hz between two of them, 2 after a late one; at most kMaxFramesDue,
    /// so a stall slows the game instead of spiralling). A frame within 2 ms of due counts as due,
    /// so a 60 Hz screen's jitter gives one frame each time. Headless: always 1.
    int framesDue(float realDt);
    static constexpr int kMaxFramesDue = 4;
    static constexpr float kFrameTime = 1.0f / 60.0f;
    /// One frame, after the script's commands of it: the sound device once it may open (never
    /// headless, never before the first frame is up), the program's beforeFrame, the window's
    /// events, then the engine's frame of dt seconds.
    void frame(float dt, bool soundMayStart);

    /// After the last frame: the store flushed and the program's teardown. The exit status: 1 when
    /// a screenshot or a state the script asked for could not be written, else 0.
    int finish(const ScriptRunner* script);

private:
    void teardown();

    const AppHooks hooks_;  // a copy: the browser's program outlives the call that made it
    AppOptions opt_;
    std::unique_ptr<Engine> engine_;
    bool soundTried_ = false;
    double owed_ = 0.0;  // real time not yet run as frames, in seconds
    bool tornDown_ = false;
};

}  // namespace eng
