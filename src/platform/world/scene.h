#pragma once
// A scene: its objects, its physics world, and what the frame passes walk.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/physics/physics.h"
#include "platform/world/object.h"

namespace eng {

class Camera;
class SpriteRenderer;

/// Where the sprites of a scene are, so that drawing finds what is in view without a walk over
/// every object: static sprites sit in horizontal bands of world y, moving ones in a short list.
class RenderIndex {
public:
    void insert(SpriteRenderer* r);
    void remove(SpriteRenderer* r);
    void moved(SpriteRenderer* r);
    /// Every registered sprite whose bounds meet the band [yMin, yMax], each once.
    void query(float yMin, float yMax, std::vector<SpriteRenderer*>& out);
    size_t size() const { return count_; }

private:
    static constexpr float kBand = 4.0f;
    static constexpr float kFarthest = 16384.0f;  ///< world y beyond this is indexed as if there
    int bandOf(float y) const;
    std::vector<std::vector<SpriteRenderer*>> bands_;  // band k covers [k*kBand + origin, ...)
    int origin_ = -64;                                 // band index of bands_[0]
    std::vector<SpriteRenderer*> moving_;
    size_t count_ = 0;
    uint32_t stamp_ = 0;
};

class Scene {
public:
    Scene(Engine& engine, std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& engine() const { return *engine_; }
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }

    // --- building ---
    /// A world object, a root or a child of parent.
    Object& create(std::string name, Object* parent = nullptr);
    /// A screen-space widget object with its rectangle relative to the parent widget.
    Object& createWidget(std::string name, RectF rect, Object* parent = nullptr);
    /// A template root: kept out of play until copied.
    Object& createTemplate(std::string name);
    /// Copies a tree at a world position with no rotation: a new, independent, active object tree
    /// with copies of every component and the current active state of every child. Handles
    /// inside the tree point into the copy.
    Object& copy(const Object& source, Vec3 worldPosition);
    /// Marks an object (and its subtree) for destruction at the end of the frame.
    void destroy(Object& object);

    // --- queries ---
    Object* find(std::string_view name) const;
    /// find among the screen's widgets alone.
    Object* findWidget(std::string_view name) const;
    const std::vector<std::shared_ptr<Object>>& roots() const { return roots_; }
    /// The roots that are widgets, in creation order (drawing order): the index through which
    /// drawing and pointers find the screen's widgets without walking the world's objects. Kept
    /// as widgets are made, copied and destroyed; activation and rectangles are read as they are.
    const std::vector<Object*>& widgetRoots() const { return widgetRoots_; }
    Camera* mainCamera() const;
    PhysicsWorld& physics() { return *physics_; }
    RenderIndex& renderIndex() { return renderIndex_; }
    /// Adds a section of this scene's own to the automation state dump, beside the engine's and
    /// in key order with them (the game scene's "ball"); it goes with the scene. A section that
    /// returns a discarded value (json::value_t::discarded) is left out of that dump.
    void addStateSection(std::string key, std::function<nlohmann::json()> fn) {
        stateSections_.emplace_back(std::move(key), std::move(fn));
    }
    const std::vector<std::pair<std::string, std::function<nlohmann::json()>>>& stateSections() const {
        return stateSections_;
    }

    // --- driven by the engine ---
    /// After the builder: enables the engine parts and runs every component's creation.
    void activate();
    bool live() const { return live_; }
    /// One fixed step: the components' physics step, the world's step, then its contacts.
    void runPhysicsStep();
    void runFrameUpdates();
    void endOfFrame();
    size_t objectCount() const { return objectCount_; }
    /// The components that take part in the passes, in creation order.
    const std::vector<Component*>& parts() const { return parts_; }

    // --- internal ---
    void registerComponent(Component& c);
    void componentRemoved() { compactNeeded_ = removedNeeded_ = true; }
    void objectCreated() { ++objectCount_; }
    void objectFreed() { --objectCount_; }
    bool tearingDown() const { return tearingDown_; }
    uint64_t nextDrawSeq() { return ++drawSeq_; }
    /// Counts every change of the tree's shape or of an object's own activation (an object made
    /// under a parent, destroyed, or switched on or off): code that keeps a conclusion about some
    /// objects' activation knows it still holds while the count stands.
    uint64_t treeChanges() const { return treeChanges_; }
    void noteTreeChange() { ++treeChanges_; }
    /// Runs a component's enable or disable hook when its effective state changes.
    static void setComponentEnabled(Component& c, bool on);

private:
    void startPending();
    void enableTree(Object& root);
    void createTree(Object& root);

    Engine* engine_;
    std::string name_;
    int buildIndex_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::vector<std::shared_ptr<Object>> roots_;
    std::vector<Object*> widgetRoots_;
    std::vector<Component*> parts_;
    std::vector<Component*> unstarted_;
    std::vector<std::weak_ptr<Object>> doomed_;
    RenderIndex renderIndex_;
    std::vector<std::pair<std::string, std::function<nlohmann::json()>>> stateSections_;
    size_t objectCount_ = 0;
    uint64_t drawSeq_ = 0;
    uint64_t treeChanges_ = 0;
    bool live_ = false;
    bool compactNeeded_ = false;
    bool removedNeeded_ = false;
    bool tearingDown_ = false;
};

/// A scene of the scene author: a name, a build index and the function that fills it.
struct SceneDef {
    std::string name;
    int buildIndex = -1;
    std::function<void(Scene&)> build;
};

}  // namespace eng
