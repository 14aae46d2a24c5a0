/*
 * Implements handles, the clone scope that redirects them, component removal and routines, and the
 * object tree with its activation and transforms. While a scope is active, copy-constructed
 * handles register with it, and remap later points them at the copies. Objects store local
 * transforms only; world values are worked out through the parents on each call, and setters
 * notify the enabled components of the subtree once the scene is live.
 */
#include "platform/world/object.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/world/clone_scope.h"
#include "platform/world/engine.h"
#include "platform/world/routine.h"
#include "platform/world/scene.h"

namespace eng {

// ---------------------------------------------------------------------------------------------
// CloneScope

namespace {
thread_local CloneScope* tActiveScope = nullptr;
}

// Scopes nest like a stack, one stack per thread, so they must be destroyed in reverse order of
// creation.
CloneScope::CloneScope() : previous_(tActiveScope) { tActiveScope = this; }
CloneScope::~CloneScope() { tActiveScope = previous_; }
CloneScope* CloneScope::active() { return tActiveScope; }

void CloneScope::mapObject(const Object* from, Object* to) { objects_[from] = to; }
void CloneScope::mapComponent(const Component* from, Component* to) { components_[from] = to; }

// Called from handle destructors: a temporary copied during cloning would otherwise leave a
// dangling address for remap to write through.
void CloneScope::forget(const void* ref) {
    auto drop = [ref](auto& v) {
        auto it = std::find(v.begin(), v.end(), ref);
        if (it != v.end()) v.erase(it);
    };
    drop(objectRefs_);
    drop(componentRefs_);
}

void CloneScope::remap() {
    // Close the scope first: assigning the handles below must not register them again.
    tActiveScope = previous_;
    for (ObjectRef* r : objectRefs_) {
        auto it = objects_.find(r->raw_);
        // A handle into the copied tree moves to the copy; one pointing elsewhere has no map entry
        // and stays. The expiry check matters because a freed target's address may since belong to
        // another object.
        if (it != objects_.end() && !r->weak_.expired()) *r = it->second;
    }
    for (ComponentRefBase* r : componentRefs_) {
        auto it = components_.find(r->raw_);
        if (it != components_.end() && !r->weak_.expired()) *r = ComponentRefBase(it->second);
    }
    objectRefs_.clear();
    componentRefs_.clear();
    tActiveScope = this;
}

// ---------------------------------------------------------------------------------------------
// Handles

ObjectRef::ObjectRef(Object* o) { *this = o; }

ObjectRef::ObjectRef(const ObjectRef& other) : weak_(other.weak_), raw_(other.raw_) {
    if (auto* scope = CloneScope::active()) scope->objectRefs_.push_back(this);
}

// Unlike the copy constructor, assignment does not register with the scope, so a default-made
// handle that is assigned during cloning keeps its target.
ObjectRef& ObjectRef::operator=(const ObjectRef& other) {
    weak_ = other.weak_;
    raw_ = other.raw_;
    return *this;
}

ObjectRef& ObjectRef::operator=(Object* o) {
    if (o) {
        weak_ = o->weak_from_this();
        raw_ = o;
    } else {
        weak_.reset();
        raw_ = nullptr;
    }
    return *this;
}

ObjectRef::~ObjectRef() {
    if (auto* scope = CloneScope::active()) scope->forget(this);
}

ComponentRefBase::ComponentRefBase(Component* c) {
    if (c) {
        weak_ = c->weak_from_this();
        raw_ = c;
    }
}

ComponentRefBase::ComponentRefBase(const ComponentRefBase& other) : weak_(other.weak_), raw_(other.raw_) {
    if (auto* scope = CloneScope::active()) scope->componentRefs_.push_back(this);
}

ComponentRefBase& ComponentRefBase::operator=(const ComponentRefBase& other) {
    weak_ = other.weak_;
    raw_ = other.raw_;
    return *this;
}

ComponentRefBase::~ComponentRefBase() {
    if (auto* scope = CloneScope::active()) scope->forget(this);
}

// ---------------------------------------------------------------------------------------------
// Component

Scene& Component::scene() const { return object_->scene(); }
Engine& Component::engine() const { return object_->scene().engine(); }

void Component::startRoutine(Routine routine) {
    if (gone()) return;
    // The char is only a lifetime token: the scheduler gets a weak pointer to it, and resetting
    // the owner expires that pointer.
    if (!routineOwner_) routineOwner_ = std::make_shared<char>(0);
    engine().routines().start(std::weak_ptr<char>(routineOwner_), std::move(routine));
}

void Component::removeSelf() {
    if (removed_ || !object_) return;
    if (enabled_) {
        // Cleared before the hook, so that a nested removeSelf from onDisable does not run the
        // hook again.
        enabled_ = false;
        onDisable();
    }
    removed_ = true;
    dropRoutines();
    object_->scene().componentRemoved();
}

// ---------------------------------------------------------------------------------------------
// Object

Object::Object(Scene& scene, std::string objectName) : name(std::move(objectName)), scene_(&scene) {
    scene_->objectCreated();
}

Object::~Object() {
    for (auto& c : components_) c->object_ = nullptr;
    scene_->objectFreed();
}

Object* Object::find(std::string_view childName) const {
    for (const auto& c : children_) {
        if (c->name == childName) return c.get();
        // Depth first: a match below the first child wins over a later direct child of the same
        // name.
        if (Object* found = c->find(childName)) return found;
    }
    return nullptr;
}

bool Object::isAncestorOf(const Object* o) const {
    for (const Object* p = o; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

void Object::changeActive(bool active) {
    // Read before the flag changes, because propagateActive compares old with new. Switching on a
    // child of an inactive parent gives false both times, so no component is touched.
    bool was = activeInHierarchy();
    activeSelf_ = active;
    scene_->noteTreeChange();
    propagateActive(was);
}

namespace {
void setEffective(Object& o, bool on) {
    for (const auto& c : o.components()) {
        Scene::setComponentEnabled(*c, on);
    }
    // A child switched off on its own stays off, with its subtree, when the parent comes back.
    for (const auto& child : o.children())
        if (child->activeSelf()) setEffective(*child, on);
}
}  // namespace

void Object::propagateActive(bool wasActive) {
    if (!scene_->live()) return;
    bool now = activeInHierarchy();
    if (now != wasActive) setEffective(*this, now);
}

static Vec2 rotate(Vec2 v, float degrees) {
    if (degrees == 0.0f) return v;
    float r = degrees * 3.14159265358979f / 180.0f;
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Vec3 Object::position() const {
    if (!parent_) return local_;
    Vec3 p = parent_->position();
    Vec2 s = parent_->worldScale();
    // Scale first, then rotate: with a parent at (10, 0), scale 2 and angle 90, local (1, 0)
    // becomes (2, 0), then (0, 2), so world (10, 2). Depth is only added.
    Vec2 off = rotate({local_.x * s.x, local_.y * s.y}, parent_->worldAngle());
    return {p.x + off.x, p.y + off.y, p.z + local_.z};
}

void Object::setLocalPosition(Vec3 p) {
    local_ = p;
    notifyTransform();
}

void Object::setPosition(Vec3 world) {
    if (!parent_) {
        setLocalPosition(world);
        return;
    }
    Vec3 p = parent_->position();
    Vec2 s = parent_->worldScale();
    // Undoes position() in reverse: world (10, 2) under a parent at (10, 0), scale 2, angle 90
    // gives (0, 2), then (2, 0), then (1, 0). A zero scale has no inverse, so that axis becomes 0.
    Vec2 off = rotate({world.x - p.x, world.y - p.y}, -parent_->worldAngle());
    setLocalPosition({s.x != 0.0f ? off.x / s.x : 0.0f, s.y != 0.0f ? off.y / s.y : 0.0f, world.z - p.z});
}

void Object::setLocalScale(Vec2 s) {
    scale_ = s;
    notifyTransform();
}

Vec2 Object::worldScale() const {
    Vec2 s = scale_;
    for (const Object* p = parent_; p; p = p->parent_) {
        s.x *= p->scale_.x;
        s.y *= p->scale_.y;
    }
    return s;
}

void Object::setLocalAngle(float degrees) {
    angle_ = degrees;
    notifyTransform();
}

float Object::worldAngle() const {
    float a = 0.0f;
    for (const Object* o = this; o; o = o->parent_) a += o->angle_;
    return a;
}

RectF Object::screenRect() const {
    if (parent_ && parent_->widget_) {
        // Only offsets add up; scale and angle play no part. A parent that is not a widget ends
        // the chain.
        RectF p = parent_->screenRect();
        return {p.x + rect_.x, p.y + rect_.y, rect_.w, rect_.h};
    }
    return rect_;
}

void Object::setPositionFromBody(Vec2 p, float angleDeg) {
    local_.x = p.x;
    local_.y = p.y;
    angle_ = angleDeg;
}

void Object::notifyTransform() {
    if (!scene_->live()) return;
    for (const auto& c : components_)
        if (c->enabled_) c->onTransformChanged();
    // Children are told too, because their world transforms derive from this one.
    for (const auto& child : children_) child->notifyTransform();
}

void Object::addComponentPtr(std::shared_ptr<Component> c) {
    c->object_ = this;
    // Taken before the move empties c. The owner is set first so that registration can already
    // reach the object.
    Component& added = *c;
    components_.push_back(std::move(c));
    scene_->registerComponent(added);
}

}  // namespace eng
