#pragma once
// The engine: the frame loop, scenes and the services that outlive them. The loop and the scenes
// are engine.cpp, drawing a frame engine_draw.cpp, the automation's state dump engine_state.cpp.
//
// One frame, in this order: events (done by the caller: pointer and key events, automation
// commands), the main-thread queue, fixed physics steps, frame updates, routines, drawing, and the
// end of frame (deferred destruction, then a requested scene load).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/cues.h"
#include "platform/core/log.h"
#include "platform/core/main_thread.h"
#include "platform/core/random.h"
#include "platform/net/web.h"
#include "platform/render/canvas.h"
#include "platform/render/cover.h"
#include "platform/world/device.h"
#include "platform/world/input.h"
#include "platform/world/scene.h"
#include "platform/world/widgets.h"

namespace eng {

class Audio;
class PrefStore;
class PrefFileOps;
struct PrefRule;
class Display;
class RoutineScheduler;

struct KeyBinding {
    std::string key;         ///< "left", "right", "up", "space", "escape"
    std::string buttonName;  ///< the button object it presses
    bool hold = true;        ///< held while the key is down; otherwise a click on key down
};

class Engine {
public:
    /// dataDir: the folder of the preference file, which outlives every scene ("" keeps the
    /// preferences in memory). fileOps: the store's file operations (tests make them fail).
    explicit Engine(std::string dataDir = {}, std::unique_ptr<PrefFileOps> fileOps = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- scenes ---
    void registerScene(SceneDef def);
    bool hasSceneNamed(std::string_view name) const;
    bool hasSceneAt(int buildIndex) const;
    /// Builds a scene at once (the first scene, and tests).
    void openScene(std::string_view name);
    void openScene(int buildIndex);
    /// Requests a load; it takes effect at the end of the frame.
    void loadScene(std::string_view name);
    void loadScene(int buildIndex);
    bool hasScene() const { return scene_ != nullptr; }
    Scene& scene() { return *scene_; }
    int activeBuildIndex() const { return scene_ ? scene_->buildIndex() : -1; }
    std::string activeSceneName() const { return scene_ ? scene_->name() : std::string(); }
    size_t scenesLoaded() const { return scenesLoaded_; }

    /// Told about each scene as it is built: before the author's build (at), after it, before its
    /// objects start (Built), and as it ends, its last frame done and nothing of it gone yet
    /// (Ending; also when the engine goes). A replay starts and ends its recording here.
    enum class ScenePhase { Building, Built, Ending };
    void setSceneWatcher(std::function<void(Scene&, ScenePhase)> watcher) { sceneWatcher_ = std::move(watcher); }

    /// The engine plays a recorded run: the outside world is taken as it was then (the
    /// connectivity probe asks nothing; the run was online while it was recorded).
    void setReplaying(bool on) { replaying_ = on; }
    bool replaying() const { return replaying_; }

    // --- the frame ---
    /// Runs one frame after the events; realDt is the measured frame time (clamped here).
    void frame(float realDt);
    uint64_t frameCount() const { return frames_; }
    /// The last frame's fixed steps were due but held back, the scene's leaving being asked for
    /// before them (a request between two frames, or in the main-thread queue): the scene's last
    /// frame ran its frame updates alone.
    bool stepsHeldForLeaving() const { return stepsHeld_; }
    void quit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // --- time ---
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s; }
    /// The fixed step while a physics step runs, the scaled frame time otherwise.
    float deltaTime() const { return inPhysicsStep_ ? fixedDeltaTime() : frameDt_ * timeScale_; }
    float unscaledDeltaTime() const { return frameDt_; }
    float fixedDeltaTime() const;
    /// What this frame's time left over after its fixed steps, as a fraction of a step (0..1):
    /// bodies are drawn that far from their last step's start to its end.
    float stepRemainder() const { return stepRemainder_; }
    static constexpr float kMaxFrameTime = 0.25f;
    /// In a window, web requests begin after this many frames: the first frame is then on screen
    /// without waiting for the network library to load.
    static constexpr uint64_t kFramesBeforeWeb = 1;

    // --- services ---
    Random& random() { return random_; }
    Log& log() { return log_; }
    PrefStore& prefs() { return *prefs_; }
    /// Replaces the store by the one of dataDir, checked by rules, on the folder's file operations;
    /// before the first scene opens (the runner opens the folder only once the command line has
    /// proved good).
    void openPrefs(std::string dataDir, std::vector<PrefRule> rules);
    /// Puts another store in this one's place and hands back the one it held (a replay is watched
    /// on a store in memory while the player's stays aside, its lock held).
    std::unique_ptr<PrefStore> swapPrefs(std::unique_ptr<PrefStore> store);
    /// The folder of the preference file, for the game's other small files beside it ("" in memory).
    const std::string& dataDir() const { return dataDir_; }
    /// File operations on the data folder, for the store and the files beside it: the plain ones,
    /// unless the platform keeps the folder somewhere of its own and says how (before openPrefs).
    std::unique_ptr<PrefFileOps> folderFiles() const;
    void setFolderFiles(std::function<std::unique_ptr<PrefFileOps>()> make) { folderFiles_ = std::move(make); }
    /// Sounds and music; its device is opened by the program's window loop, never when headless.
    Audio& audio() { return *audio_; }
    Input& input() { return input_; }
    MainThreadQueue& mainThread() { return mainThread_; }
    /// The game's cues, for its presentation (sound, effects).
    Cues& cues() { return cues_; }
    /// The phone's vibration, installing the game, keeping its saves, where the platform has them.
    Device& device() { return device_; }
    /// The web requests' user agent; set before the first request (the program's title).
    void setUserAgent(std::string agent) { userAgent_ = std::move(agent); }
    /// The web requests' time limits; set before the first request.
    void setWebLimits(WebLimits limits) { webLimits_ = limits; }
    Web& web();
    RoutineScheduler& routines() { return *routines_; }
    /// Holds a thing of the game's as long as this engine lives, past every scene, one under each
    /// key (a new one lets the old go). It goes with the engine, right after the last scene: a
    /// game's object that must outlive its scenes but never its engine (the shared advert
    /// instance) is owned here, and others refer to it weakly.
    void keep(const std::string& key, std::shared_ptr<void> thing) { kept_[key] = std::move(thing); }

    // --- drawing ---
    /// How a held button is drawn (the program's look; none by default).
    void setPressedLook(PressedLook look) { pressedLook_ = look; }
    const PressedLook& pressedLook() const { return pressedLook_; }
    void setDisplay(std::unique_ptr<Display> display);
    Display* display() { return display_.get(); }
    /// Headless mode draws only the frames a screenshot asks for.
    void setHeadless(bool headless) { headless_ = headless; }
    bool headless() const { return headless_; }
    /// A PNG of this frame once it is drawn; in headless mode an offscreen display is made.
    void requestScreenshot(std::string path);
    /// Screenshots asked for that could not be written (each logged).
    size_t failedScreenshots() const { return failedScreenshots_; }
    /// Draws the current scene now (used by the frame and the benchmarks).
    void render();
    /// Draws the current scene and its overlays to canvas as the next frame would, all of the
    /// scene's pictures offered to prepare, without drawing a frame: a canvas that only notes
    /// what it is asked for (FrameAhead) learns what the first frame will need.
    void drawAhead(Canvas& canvas);
    void addOverlay(Overlay* overlay);
    void removeOverlay(Overlay* overlay);
    const std::vector<Overlay*>& overlays() const { return overlays_; }
    /// An overlay that pauses the app is on screen: the game stands still this frame.
    bool appPaused() const;

    // --- keys ---
    void bindKey(KeyBinding binding) { keys_.push_back(std::move(binding)); }
    const std::vector<KeyBinding>& keyBindings() const { return keys_; }

    /// Which objects the state lists: every active one, or (`state FILE view`) only those in the
    /// main camera's view, the widgets on the screen and the objects with a tag up to a whole
    /// view above or below it.
    enum class StateObjects { All, InView };
    /// The automation state dump (docs/automation.md).
    nlohmann::json state(StateObjects which = StateObjects::All) const;
    /// The same as JSON text, as the state file has it: one line when indent is -1; a string that
    /// is not UTF-8 is mended rather than thrown on.
    std::string stateText(int indent, StateObjects which = StateObjects::All) const {
        return state(which).dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    /// Adds a section to the state dump (the advert network's).
    void addStateSection(std::string key, std::function<nlohmann::json()> fn) {
        stateSections_.emplace_back(std::move(key), std::move(fn));
    }

    /// Called when the app goes to the background or loses focus: releases held buttons and
    /// makes the preference store durable.
    void enterBackground();
    /// How many times the app has gone to the background or lost focus (as the input let go of
    /// everything, a replay's own such events too): a game that pauses then looks for a change.
    uint64_t timesInBackground() const { return input_.backgrounds(); }

private:
    void buildScene(const SceneDef& def);
    const SceneDef* findDef(std::string_view name) const;
    const SceneDef* findDef(int index) const;
    void finishFrame();
    /// The scene and the overlays on canvas; ahead: for drawAhead (no frame drawn, the scene's
    /// pictures prepared again in its first frame).
    void drawFrame(Canvas& canvas, bool ahead);

    Log log_;
    Cues cues_;
    Device device_;
    std::string dataDir_;
    std::function<std::unique_ptr<PrefFileOps>()> folderFiles_;
    std::unique_ptr<PrefStore> prefs_;
    std::unique_ptr<Audio> audio_;
    Random random_;
    MainThreadQueue mainThread_;
    Input input_;
    std::string userAgent_;
    WebLimits webLimits_;
    std::unique_ptr<Web> web_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<Display> display_;
    std::vector<SceneDef> defs_;
    std::unique_ptr<Scene> scene_;
    std::map<std::string, std::shared_ptr<void>> kept_;
    std::function<void(Scene&, ScenePhase)> sceneWatcher_;
    bool replaying_ = false;
    std::optional<std::variant<std::string, int>> pendingLoad_;
    std::vector<Overlay*> overlays_;
    std::vector<KeyBinding> keys_;
    std::vector<std::string> screenshots_;
    std::vector<std::pair<std::string, std::function<nlohmann::json()>>> stateSections_;
    PressedLook pressedLook_;
    float timeScale_ = 1.0f;
    float accumulator_ = 0.0f;
    float stepRemainder_ = 0.0f;
    float frameDt_ = 1.0f / 60.0f;
    bool inPhysicsStep_ = false;
    bool stepsHeld_ = false;
    bool headless_ = false;
    bool quit_ = false;
    uint64_t frames_ = 0;
    size_t scenesLoaded_ = 0;
    size_t failedScreenshots_ = 0;
    size_t preparedLoads_ = 0;  // the scene load whose pictures were last prepared
    /// A picture of the world this frame draws, in drawing order.
    struct WorldDraw {
        SpriteDraw picture;
        float angle = 0.0f;
        Color tint{};
        bool hides = false;  ///< opaque and unturned: what it covers is left undrawn
        RectF shown{};       ///< the part of it left to draw
    };
    std::vector<WorldDraw> world_;
    std::vector<Drawn> coverWork_;

    friend class Scene;
};

}  // namespace eng
