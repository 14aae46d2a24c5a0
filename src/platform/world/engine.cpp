/*
 * Runs the game frame by frame and replaces its scenes. frame() turns measured time into whole
 * physics steps, carries the rest over in accumulator_, and closes with finishFrame(). loadScene()
 * only notes its request in pendingLoad_, because buildScene() destroys the current scene and must
 * not do so while that scene's own code is running. openScene() builds at once, so it belongs
 * outside a scene's callbacks.
 */
#include "platform/world/engine.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/audio/audio.h"
#include "platform/core/assert.h"
#include "platform/core/pinned_math.h"
#include "platform/net/web.h"
#include "platform/render/display.h"
#include "platform/storage/file_ops.h"
#include "platform/storage/prefs.h"
#include "platform/world/components.h"
#include "platform/world/routine.h"
#include "platform/world/widgets.h"

namespace eng {

// The members' declaration order matters here: dataDir_ copies the argument before prefs_ moves it
// away, and log_ exists before the store, the audio and the scheduler that are given it.
Engine::Engine(std::string dataDir, std::unique_ptr<PrefFileOps> fileOps)
    : dataDir_(dataDir),
      prefs_(fileOps ? std::make_unique<PrefStore>(std::move(dataDir), log_, std::move(fileOps))
                     : std::make_unique<PrefStore>(std::move(dataDir), log_)),
      audio_(std::make_unique<Audio>(log_)),
      input_(*this),
      routines_(std::make_unique<RoutineScheduler>(&log_)) {
    addStateSection("sounds", [this] { return audio_->takeStarted(); });
    addStateSection("device", [this] { return device_.state(); });
    // The pinned sine and cosine come with every engine (platform/core/pinned_math.h).
    static const int pinned = pinnedMathLinked();
    (void)pinned;
}

void Engine::openPrefs(std::string dataDir, std::vector<PrefRule> rules) {
    prefs_.reset();  // one store of a folder at a time: its lock goes first
    dataDir_ = dataDir;
    prefs_ = std::make_unique<PrefStore>(std::move(dataDir), log_, folderFiles(), std::move(rules));
}

std::unique_ptr<PrefStore> Engine::swapPrefs(std::unique_ptr<PrefStore> store) {
    std::swap(store, prefs_);
    return store;
}

std::unique_ptr<PrefFileOps> Engine::folderFiles() const { return folderFiles_ ? folderFiles_() : makePosixFileOps(); }

Engine::~Engine() {
    // The watcher is told first, while the scene it is handed is still whole.
    if (scene_ && sceneWatcher_) sceneWatcher_(*scene_, ScenePhase::Ending);
    // Routines first (their frames refer to components), then the scene, then the services.
    routines_->clear();
    scene_.reset();
    kept_.clear();
    routines_.reset();
    web_.reset();
    audio_.reset();
}

Web& Engine::web() {
    // In a window, started once the first frame is on screen (see frame()).
    if (!web_) web_ = std::make_unique<Web>(userAgent_, webLimits_, headless_ || frames_ > kFramesBeforeWeb);
    return *web_;
}

float Engine::fixedDeltaTime() const { return scene_ ? scene_->physics().settings().fixedStep : 1.0f / 60.0f; }

// ---------------------------------------------------------------------------------------------
// Scenes

void Engine::registerScene(SceneDef def) { defs_.push_back(std::move(def)); }

// The first scene registered under a name wins. The pointer leads into defs_, so it holds only
// until the next registerScene().
const SceneDef* Engine::findDef(std::string_view name) const {
    for (const auto& d : defs_)
        if (d.name == name) return &d;
    return nullptr;
}

const SceneDef* Engine::findDef(int index) const {
    for (const auto& d : defs_)
        if (d.buildIndex == index) return &d;
    return nullptr;
}

bool Engine::hasSceneNamed(std::string_view name) const { return findDef(name) != nullptr; }
bool Engine::hasSceneAt(int buildIndex) const { return findDef(buildIndex) != nullptr; }

void Engine::openScene(std::string_view name) {
    if (const SceneDef* d = findDef(name)) buildScene(*d);
}

void Engine::openScene(int buildIndex) {
    if (const SceneDef* d = findDef(buildIndex)) buildScene(*d);
}

// A later request in the same frame replaces an earlier one, whether by name or by index.
void Engine::loadScene(std::string_view name) { pendingLoad_ = std::string(name); }
void Engine::loadScene(int buildIndex) { pendingLoad_ = buildIndex; }

void Engine::buildScene(const SceneDef& def) {
    TOPKULE_ASSERT(!inPhysicsStep_, "a scene is built inside a physics step (loadScene defers it to the frame's end)");
    TOPKULE_ASSERT(!scene_ || !scene_->tearingDown(), "a scene is built while the old one is torn down");
    if (scene_ && sceneWatcher_) sceneWatcher_(*scene_, ScenePhase::Ending);
    // The old scene goes whole: its routines, objects, components and physics world.
    routines_->clear();
    input_.sceneChanged();
    scene_.reset();
    // Cleared before def.build runs, so that the bindings the new scene makes there are kept.
    keys_.clear();
    // Time left over from the old scene would bring the new one's first physics step forward.
    accumulator_ = 0.0f;
    stepRemainder_ = 0.0f;
    scene_ = std::make_unique<Scene>(*this, def.name, def.buildIndex);
    if (sceneWatcher_) sceneWatcher_(*scene_, ScenePhase::Building);
    if (def.build) def.build(*scene_);
    if (sceneWatcher_) sceneWatcher_(*scene_, ScenePhase::Built);
    // drawFrame() compares this count with preparedLoads_ to notice a scene whose pictures are not
    // prepared yet.
    ++scenesLoaded_;
    scene_->activate();
}

// ---------------------------------------------------------------------------------------------
// The frame

void Engine::frame(float realDt) {
    ++frames_;
    // Headless frames ignore realDt, so a run does not depend on the machine's speed. In a window
    // a stall of 2 s counts as 0.25 s.
    frameDt_ = headless_ ? 1.0f / 60.0f : std::clamp(realDt, 0.0f, kMaxFrameTime);
    // Behind an overlay that pauses the app nothing of the game runs: no main-thread work, no
    // time, physics, frame update or routine. The overlay itself still ticks and draws.
    const bool paused = appPaused();
    stepsHeld_ = false;
    if (!paused) mainThread_.drain();
    // The loop walks a copy, so a tick may add or remove overlays. One removed before its turn is
    // still ticked and must live until the loop ends. The pause was read earlier, so an overlay
    // that closes here holds the game until the next frame.
    for (Overlay* o : std::vector<Overlay*>(overlays_)) o->tick(frameDt_);

    if (scene_ && !paused) {
        // Fixed steps: components, the world, then the contacts it produced.
        float step = fixedDeltaTime();
        // With a step of 0.02 s, a frame of 0.05 s on an empty accumulator runs two steps and
        // leaves 0.01 s, a remainder of 0.5.
        accumulator_ += frameDt_ * timeScale_;
        int steps = 0;
        constexpr int kMaxSteps = 16;
        // A scene already being left steps no more; its frame updates still run.
        stepsHeld_ = pendingLoad_.has_value() && accumulator_ >= step;
        // pendingLoad_ is looked at before each step, so a load requested inside one step cancels
        // the rest.
        while (accumulator_ >= step && steps < kMaxSteps && !pendingLoad_) {
            inPhysicsStep_ = true;
            scene_->runPhysicsStep();
            inPhysicsStep_ = false;
            accumulator_ -= step;
            ++steps;
        }
        // At the limit the time still owed is dropped: the game slows down instead of owing more
        // steps each frame.
        if (steps == kMaxSteps) accumulator_ = 0.0f;
        // A pending load can leave more than a step's time here; the clamp keeps bodies from being
        // drawn beyond their last step.
        stepRemainder_ = step > 0.0f ? std::clamp(accumulator_ / step, 0.0f, 1.0f) : 0.0f;
        scene_->runFrameUpdates();
    }
    if (!paused) routines_->resumeReady();
    if (!headless_ || !screenshots_.empty()) render();
    // frames_ is 1 throughout the first frame, so this first holds in the second. It is called
    // again in each later frame.
    if (web_ && frames_ > kFramesBeforeWeb) web_->start();
    finishFrame();
}

void Engine::finishFrame() {
    // This and a requested load also happen in a paused frame.
    if (scene_) scene_->endOfFrame();
    if (pendingLoad_) {
        auto load = std::move(*pendingLoad_);
        // Emptied before the build, so that a loadScene() made while the new scene is built stays
        // pending for the next frame's end.
        pendingLoad_.reset();
        const SceneDef* d = std::holds_alternative<std::string>(load) ? findDef(std::get<std::string>(load))
                                                                      : findDef(std::get<int>(load));
        // For an unknown scene the current one simply stays, and the log names what was asked for.
        if (d)
            buildScene(*d);
        else
            log_.write("Scene not found: " + (std::holds_alternative<std::string>(load)
                                                  ? std::get<std::string>(load)
                                                  : std::to_string(std::get<int>(load))));
    }
}

bool Engine::appPaused() const {
    return std::any_of(overlays_.begin(), overlays_.end(), [](const Overlay* o) { return o->pausesApp(); });
}

void Engine::enterBackground() {
    input_.enterBackground();
    prefs_->flushIfDirty();
}

}  // namespace eng
