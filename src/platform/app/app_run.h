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
    bool tornDown_ = false;
};

}  // namespace eng
