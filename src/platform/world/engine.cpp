#include "platform/world/engine.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/audio/audio.h"
#include "platform/core/pinned_math.h"
#include "platform/net/web.h"
#include "platform/render/display.h"
#include "platform/storage/prefs.h"
#include "platform/world/components.h"
#include "platform/world/routine.h"
#include "platform/world/widgets.h"

namespace eng {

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
    if (scene_ && sceneWatcher_) sceneWatcher_(*scene_, ScenePhase::Ending);
    // Routines first (their frames refer to components), then the scene, then the services.
    routines_->clear();
    scene_.reset();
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

void Engine::loadScene(std::string_view name) { pendingLoad_ = std::string(name); }
void Engine::loadScene(int buildIndex) { pendingLoad_ = buildIndex; }

void Engine::buildScene(const SceneDef& def) {
    if (scene_ && sceneWatcher_) sceneWatcher_(*scene_, ScenePhase::Ending);
    // The old scene goes whole: its routines, objects, components and physics world.
    routines_->clear();
    input_.sceneChanged();
    scene_.reset();
    keys_.clear();
    accumulator_ = 0.0f;
    stepRemainder_ = 0.0f;
    scene_ = std::make_unique<Scene>(*this, def.name, def.buildIndex);
    if (sceneWatcher_) sceneWatcher_(*scene_, ScenePhase::Building);
    if (def.build) def.build(*scene_);
    if (sceneWatcher_) sceneWatcher_(*scene_, ScenePhase::Built);
    ++scenesLoaded_;
    scene_->activate();
}

// ---------------------------------------------------------------------------------------------
// The frame

void Engine::frame(float realDt) {
    ++frames_;
    frameDt_ = headless_ ? 1.0f / 60.0f : std::clamp(realDt, 0.0f, kMaxFrameTime);
    // Behind an overlay that pauses the app nothing of the game runs: no main-thread work, no
    // time, physics, frame update or routine. The overlay itself still ticks and draws.
    const bool paused = appPaused();
    if (!paused) mainThread_.drain();
    for (Overlay* o : std::vector<Overlay*>(overlays_)) o->tick(frameDt_);

    if (scene_ && !paused) {
        // Fixed steps: components, the world, then the contacts it produced.
        float step = fixedDeltaTime();
        accumulator_ += frameDt_ * timeScale_;
        int steps = 0;
        constexpr int kMaxSteps = 16;
        while (accumulator_ >= step && steps < kMaxSteps && !pendingLoad_) {
            inPhysicsStep_ = true;
            scene_->runPhysicsStep();
            inPhysicsStep_ = false;
            accumulator_ -= step;
            ++steps;
        }
        if (steps == kMaxSteps) accumulator_ = 0.0f;
        stepRemainder_ = step > 0.0f ? std::clamp(accumulator_ / step, 0.0f, 1.0f) : 0.0f;
        scene_->runFrameUpdates();
    }
    if (!paused) routines_->resumeReady();
    if (!headless_ || !screenshots_.empty()) render();
    if (web_ && frames_ > kFramesBeforeWeb) web_->start();
    finishFrame();
}

void Engine::finishFrame() {
    if (scene_) scene_->endOfFrame();
    if (pendingLoad_) {
        auto load = std::move(*pendingLoad_);
        pendingLoad_.reset();
        const SceneDef* d = std::holds_alternative<std::string>(load) ? findDef(std::get<std::string>(load))
                                                                      : findDef(std::get<int>(load));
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
    input_.releaseAll();
    prefs_->flushIfDirty();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void Engine::setDisplay(std::unique_ptr<Display> display) { display_ = std::move(display); }

void Engine::requestScreenshot(std::string path) { screenshots_.push_back(std::move(path)); }

void Engine::addOverlay(Overlay* overlay) {
    if (std::find(overlays_.begin(), overlays_.end(), overlay) == overlays_.end()) overlays_.push_back(overlay);
}

void Engine::removeOverlay(Overlay* overlay) {
    overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), overlay), overlays_.end());
}

namespace {

Color dimmed(Color c, bool dim) {
    if (!dim) return c;
    return Color{uint8_t(c.r * 0.55f), uint8_t(c.g * 0.55f), uint8_t(c.b * 0.55f), uint8_t(c.a * 0.75f)};
}

// How a widget and everything on it is drawn: dimmed (a button that does not answer), or pressed
// (a button held down: darker and a little smaller about its centre).
struct WidgetLook {
    bool dim = false;
    bool pressed = false;
    float scale = 1.0f;
    float cx = 0.0f, cy = 0.0f;

    static constexpr float kPressedScale = 0.93f;
    static constexpr float kPressedShade = 0.78f;

    RectF place(RectF r) const {
        if (!pressed) return r;
        return {cx + (r.x - cx) * scale, cy + (r.y - cy) * scale, r.w * scale, r.h * scale};
    }
    Color colour(Color c) const {
        c = dimmed(c, dim);
        if (!pressed) return c;
        return Color{uint8_t(c.r * kPressedShade), uint8_t(c.g * kPressedShade), uint8_t(c.b * kPressedShade), c.a};
    }
    int textSize(int size) const { return pressed ? int(std::lround(float(size) * scale)) : size; }
};

void drawWidget(Canvas& canvas, const Object& o, WidgetLook look) {
    if (!o.activeSelf()) return;
    if (o.isWidget()) {
        if (auto* b = o.getComponent<Button>()) {
            look.dim = look.dim || !b->interactable;
            if (b->looksPressed() && !look.pressed) {
                const RectF r = o.screenRect();
                look.pressed = true;
                look.scale = WidgetLook::kPressedScale;
                look.cx = r.centerX();
                look.cy = r.centerY();
            }
        }
        const RectF r = look.place(o.screenRect());
        if (auto* img = o.getComponent<Image>()) {
            if (img->sprite)
                canvas.drawSprite(*img->sprite, r, img->angle, look.colour(img->color));
            else
                canvas.fillRect(r, look.colour(img->color));
        }
        if (auto* t = o.getComponent<Text>(); t && !t->text.empty()) {
            const int size = look.textSize(t->size);
            if (t->shadow)
                canvas.drawTextWithShadow(t->text, r, size, look.colour(t->color), uint8_t(t->color.a * 0.6f), t->align,
                                          t->bold);
            else
                canvas.drawText(t->text, r, size, look.colour(t->color), t->align, t->bold);
        }
    }
    for (const auto& c : o.children()) drawWidget(canvas, *c, look);
}

/// The pictures drawWidget would draw.
void widgetSprites(const Object& o, std::vector<SpriteDraw>& out) {
    if (!o.activeSelf()) return;
    if (o.isWidget())
        if (auto* img = o.getComponent<Image>(); img && img->sprite) out.push_back({img->sprite.get(), o.screenRect()});
    for (const auto& c : o.children()) widgetSprites(*c, out);
}

}  // namespace

void Engine::render() {
    if (!display_) {
        std::string error;
        display_ = Display::createOffscreen(&error);
        if (!display_) {
            log_.write("Cannot draw: " + error);
            failedScreenshots_ += screenshots_.size();
            screenshots_.clear();
            return;
        }
    }
    display_->beginFrame();
    drawFrame(display_->canvas(), false);
    for (const auto& path : screenshots_) {
        std::string error;
        if (!display_->screenshot(path, &error)) {
            log_.write("Screenshot failed: " + path + ": " + error);
            ++failedScreenshots_;
        }
    }
    screenshots_.clear();
    display_->present();
}

void Engine::drawAhead(Canvas& canvas) { drawFrame(canvas, true); }

void Engine::drawFrame(Canvas& canvas, bool ahead) {
    if (scene_) {
        Camera* cam = scene_->mainCamera();
        canvas.clear(cam ? cam->background : Color{0, 0, 0, 255});
        static thread_local std::vector<SpriteRenderer*> visible;
        visible.clear();
        if (cam) {
            // Only what is in view, found through the render index.
            Vec3 c = cam->object().position();
            if (Object* body = cam->drawnWith.get()) {
                if (auto* rb = body->getComponent<RigidBody>(); rb && body->position().y == c.y)
                    c.y = rb->drawnPosition(stepRemainder_).y;
            }
            float hh = cam->halfHeight, hw = cam->halfWidth();
            scene_->renderIndex().query(c.y - hh, c.y + hh, visible);
            visible.erase(std::remove_if(visible.begin(), visible.end(),
                                         [&](SpriteRenderer* r) {
                                             float x0, y0, x1, y1;
                                             r->bounds(x0, y0, x1, y1);
                                             return !r->sprite || x1 < c.x - hw || x0 > c.x + hw || y1 < c.y - hh ||
                                                    y0 > c.y + hh || !r->objectPtr()->activeInHierarchy();
                                         }),
                          visible.end());
            std::stable_sort(visible.begin(), visible.end(), [](SpriteRenderer* a, SpriteRenderer* b) {
                if (a->order != b->order) return a->order < b->order;
                return a->drawSeq < b->drawSeq;
            });
            const float ppu = cam->pixelsPerUnit();
            for (SpriteRenderer* r : visible) {
                const Object& o = r->object();
                Vec3 p = o.position();
                float angle = o.worldAngle();
                // A body is drawn between its last two steps.
                if (const RigidBody* rb = r->moving ? o.getComponent<RigidBody>() : nullptr) {
                    const Vec2 drawn = rb->drawnPosition(stepRemainder_);
                    p.x = drawn.x;
                    p.y = drawn.y;
                    angle = rb->drawnAngle(stepRemainder_);
                }
                Vec2 s = o.worldScale();
                // drawScale (a squash) and the camera's drawOffset (a shake) touch the picture only.
                float w = std::fabs(r->size.x * s.x * r->drawScale.x) * ppu,
                      h = std::fabs(r->size.y * s.y * r->drawScale.y) * ppu;
                const Vec2 centre = cam->worldToScreen({p.x + r->offset.x * s.x, p.y + r->offset.y * s.y}, {c.x, c.y}) +
                                    cam->drawOffset;
                const RectF dest{centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
                worldDraws_.push_back({r->sprite.get(), dest});
                drawAngles_.push_back(angle);
                // What an opaque picture drawn later hides (the sky behind the walls) is left
                // undrawn; an opaque picture's edge pixel is rounded to whole pixels, so it hides
                // from a pixel inside.
                drawnWorld_.push_back(
                    {dest, std::fmod(angle, 360.0f) == 0.0f && r->tint.a == 255 && isOpaque(*r->sprite)});
            }
        }
        // A scene's first frame makes its pictures all at once, sharing them between threads,
        // rather than one by one as they are drawn.
        if (ahead || preparedLoads_ != scenesLoaded_) {
            if (!ahead) preparedLoads_ = scenesLoaded_;
            std::vector<SpriteDraw> all = worldDraws_;
            for (const Object* root : scene_->widgetRoots()) widgetSprites(*root, all);
            canvas.prepare(all);
        }
        const std::vector<RectF> shown = shownParts(
            drawnWorld_, RectF{0.0f, 0.0f, float(kLogicalWidth), float(kLogicalHeight)}, 1.0f / canvas.outputScale());
        for (size_t i = 0; i < worldDraws_.size(); ++i)
            canvas.drawSpritePart(*worldDraws_[i].sprite, worldDraws_[i].dest, shown[i], drawAngles_[i],
                                  visible[i]->tint);
        worldDraws_.clear();
        drawAngles_.clear();
        drawnWorld_.clear();
        for (const Object* root : scene_->widgetRoots()) drawWidget(canvas, *root, {});
    } else {
        canvas.clear(Color{0, 0, 0, 255});
    }
    for (Overlay* o : overlays_) o->draw(canvas);
}

// ---------------------------------------------------------------------------------------------
// The state dump

nlohmann::json Engine::state(StateObjects which) const {
    using nlohmann::json;
    json j;
    j["frame"] = frames_;
    j["scene"] = activeSceneName();
    j["buildIndex"] = activeBuildIndex();
    j["timeScale"] = timeScale_;
    j["seed"] = random_.seed();
    j["prefs"] = prefs_->toJson();
    json texts = json::object(), buttons = json::object(), tags = json::object(), objects = json::array();
    if (scene_) {
        // The lean form's test: the view of the main camera, in world units, and the screen.
        const Camera* viewCam = which == StateObjects::InView ? scene_->mainCamera() : nullptr;
        RectF view{};
        if (viewCam) {
            const Vec3 c = viewCam->object().position();
            const float hw = viewCam->halfWidth(), hh = viewCam->halfHeight;
            view = {c.x - hw, c.y - hh, 2.0f * hw, 2.0f * hh};
        }
        const RectF screen{0.0f, 0.0f, float(kLogicalWidth), float(kLogicalHeight)};
        auto overlaps = [](const RectF& a, float x0, float y0, float x1, float y1) {
            return x1 >= a.x && x0 <= a.x + a.w && y1 >= a.y && y0 <= a.y + a.h;
        };
        // Tagged objects (blocks, pickups, hazards) are listed a whole view above and below it
        // too, where the next jumps go; the climbed column's hundreds of blocks are not.
        const RectF near{-1e30f, view.y - view.h, 2e30f, 3.0f * view.h};
        auto listed = [&](const Object& o) {
            if (which == StateObjects::All) return true;
            if (o.isWidget()) {
                const RectF r = o.screenRect();
                return overlaps(screen, r.x, r.y, r.x + r.w, r.y + r.h);
            }
            if (!viewCam) return false;
            const RectF& area = o.tag.empty() ? view : near;
            if (auto* r = o.getComponent<SpriteRenderer>(); r && r->sprite) {
                float x0, y0, x1, y1;
                r->bounds(x0, y0, x1, y1);
                return overlaps(area, x0, y0, x1, y1);
            }
            const Vec3 p = o.position();
            return overlaps(area, p.x, p.y, p.x, p.y);
        };
        std::function<void(const Object&)> walk = [&](const Object& o) {
            bool active = o.activeInHierarchy();
            if (auto* b = o.getComponent<Button>()) {
                RectF r = o.screenRect();
                buttons[o.name] = {
                    {"active", active}, {"interactable", b->interactable}, {"x", r.x}, {"y", r.y}, {"w", r.w},
                    {"h", r.h},         {"pressed", b->looksPressed()}};
            }
            if (active) {
                if (auto* t = o.getComponent<Text>()) texts[o.name] = t->text;
                if (!o.tag.empty()) tags[o.tag] = tags.value(o.tag, 0) + 1;
            }
            if (active && listed(o)) {
                json e = {{"name", o.name}, {"tag", o.tag}};
                if (o.isWidget()) {
                    RectF r = o.screenRect();
                    e["x"] = r.centerX();
                    e["y"] = r.centerY();
                    e["z"] = 0.0;
                    e["widget"] = true;
                } else {
                    Vec3 p = o.position();
                    e["x"] = p.x;
                    e["y"] = p.y;
                    e["z"] = p.z;
                }
                if (auto* r = o.getComponent<SpriteRenderer>(); r && r->sprite && !r->sprite->name.empty())
                    e["sprite"] = r->sprite->name;
                else if (auto* img = o.getComponent<Image>(); img && img->sprite && !img->sprite->name.empty())
                    e["sprite"] = img->sprite->name;
                e["scaleX"] = o.localScale().x;
                e["scaleY"] = o.localScale().y;
                objects.push_back(std::move(e));
            }
            for (const auto& c : o.children()) walk(*c);
        };
        for (const auto& r : scene_->roots())
            if (!r->isTemplateRoot()) walk(*r);
        if (Object* ball = scene_->stateBall.get()) {
            Vec3 p = ball->position();
            json b = {{"x", p.x}, {"y", p.y}, {"vx", 0.0}, {"vy", 0.0}, {"simulated", false}};
            if (auto* rb = ball->getComponent<RigidBody>()) {
                Vec2 v = rb->velocity();
                b["vx"] = v.x;
                b["vy"] = v.y;
                b["simulated"] = rb->simulated();
            }
            j["ball"] = b;
        }
        if (Camera* cam = scene_->mainCamera()) {
            Vec3 c = cam->object().position();
            j["camera"] = {{"x", c.x}, {"y", c.y}};
        }
    }
    j["texts"] = texts;
    j["buttons"] = buttons;
    j["tags"] = tags;
    j["objects"] = objects;
    j["log"] = log_.lines();
    for (const auto& [key, fn] : stateSections_) j[key] = fn();
    return j;
}

}  // namespace eng
