#pragma once
// Scene objects, components and the handles that refer to them.
//
// An object has a name, a tag, an active flag, a parent with ordered children, a position, a local
// scale and an angle, and components. Handles (ObjectRef, Ref<T>) compare as gone once their target
// has been destroyed, so a stale reference is harmless. Copying a template tree remaps every handle
// that points into the tree onto the copy (see CloneScope).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"

namespace eng {

class Object;
class Component;
class Scene;
class Engine;
class Collider;
class Routine;

// ---------------------------------------------------------------------------------------------
// Handles

class CloneScope;

class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(Object* o);  // NOLINT: implicit, like assigning a scene object to a field
    ObjectRef(const ObjectRef& other);
    ObjectRef& operator=(const ObjectRef& other);
    ~ObjectRef();
    ObjectRef& operator=(Object* o);

    /// The object, or nullptr once it is destroyed (or was never set).
    Object* get() const;
    Object* operator->() const { return get(); }
    Object& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObjectRef& o) const { return get() == o.get(); }

private:
    friend class CloneScope;
    std::weak_ptr<Object> weak_;
    Object* raw_ = nullptr;
};

class ComponentRefBase {
public:
    ComponentRefBase() = default;
    ComponentRefBase(Component* c);  // NOLINT
    ComponentRefBase(const ComponentRefBase& other);
    ComponentRefBase& operator=(const ComponentRefBase& other);
    ~ComponentRefBase();

    /// The component, or nullptr once it (or its object) is destroyed or it was removed.
    Component* getBase() const;

protected:
    friend class CloneScope;
    std::weak_ptr<Component> weak_;
    Component* raw_ = nullptr;
};

/// A handle to a component of type T (a text widget, a button, a rigid body, ...).
template <class T>
class Ref : public ComponentRefBase {
public:
    Ref() = default;
    Ref(T* c) : ComponentRefBase(c) {}  // NOLINT
    T* get() const { return static_cast<T*>(getBase()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
};

// ---------------------------------------------------------------------------------------------
// Components

struct Contact {
    /// The other object: the other body's object, or the other collider's own object.
    ObjectRef other;
    Collider* otherCollider = nullptr;
};

/// Base of every component. The moments are empty; a component overrides those it needs.
class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component() = default;

    // --- moments, called by the engine on the main thread ---
    /// When the object comes into being (scene build or copy), before any start-up of the scene.
    virtual void creation() {}
    /// Once, before the component's first frame update (or physics step).
    virtual void startUp() {}
    /// Every frame, in creation order.
    virtual void frameUpdate() {}
    /// Every fixed physics step, before the world is stepped.
    virtual void physicsStep() {}
    /// The object's body started touching a solid object (delivered after the step).
    virtual void contactStart(const Contact&) {}
    /// The object's body stopped touching a solid object.
    virtual void contactEnd(const Contact&) {}
    /// The object's body entered a trigger; the argument is the trigger collider.
    virtual void triggerEntry(Collider&) {}

    // --- access ---
    /// The carrying object; nullptr once that object has been destroyed and freed while this
    /// component was kept alive elsewhere (a static registration).
    Object* objectPtr() const { return object_; }
    Object& object() const { return *object_; }
    Scene& scene() const;
    Engine& engine() const;
    template <class T>
    T* getComponent() const;

    /// Active: its object is active in the scene, it was not removed and the object not destroyed.
    bool isActive() const;
    /// True once the carrying object is destroyed (or freed) or this component removed.
    bool gone() const;
    /// Removes this component alone from its object, at the end of the frame; no further calls.
    void removeSelf();
    /// Starts a routine on this component: it runs at once up to its first pause and is dropped
    /// unresumed once this component or its object is gone, or the scene is replaced.
    void startRoutine(Routine routine);

protected:
    Component() = default;
    Component(const Component& other) : std::enable_shared_from_this<Component>(other) {}
    Component& operator=(const Component&) = delete;

    // --- engine-internal hooks (render, physics and input components) ---
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onTransformChanged() {}
    /// Game behaviours take part in the per-frame and per-step passes; engine parts only when
    /// they ask to (an animator).
    virtual bool takesPart() const { return true; }

public:
    /// A copy of this component for a copied object. Implemented by ComponentOf<T>.
    virtual std::shared_ptr<Component> clone() const = 0;

private:
    friend class Object;
    friend class Scene;
    Object* object_ = nullptr;
    /// What the routines of this component belong to: dropped the moment the component or its
    /// object is marked gone, so a paused routine is never resumed after that.
    std::shared_ptr<char> routineOwner_;
    void dropRoutines() { routineOwner_.reset(); }
    bool removed_ = false;
    bool started_ = false;
    bool enabled_ = false;  // onEnable has run and onDisable has not
};

/// Gives a component class its copy operation: struct Foo : ComponentOf<Foo> { ... };
template <class Derived, class Base = Component>
class ComponentOf : public Base {
public:
    std::shared_ptr<Component> clone() const override {
        return std::make_shared<Derived>(static_cast<const Derived&>(*this));
    }
};

// ---------------------------------------------------------------------------------------------
// Objects

class Object : public std::enable_shared_from_this<Object> {
public:
    Object(Scene& scene, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::string name;
    std::string tag;

    Scene& scene() const { return *scene_; }

    // --- hierarchy ---
    Object* parent() const { return parent_; }
    size_t childCount() const { return children_.size(); }
    /// The direct child at position k (counted from 0), or nullptr.
    Object* child(size_t k) const { return k < children_.size() ? children_[k].get() : nullptr; }
    const std::vector<std::shared_ptr<Object>>& children() const { return children_; }
    /// Finds a descendant (depth first) by name.
    Object* find(std::string_view childName) const;
    bool isAncestorOf(const Object* o) const;

    // --- activation ---
    bool activeSelf() const { return activeSelf_; }
    void setActive(bool active);
    /// Active in the scene: it and all its ancestors are active and none is a template.
    bool activeInHierarchy() const;
    /// Templates are kept out of play: not drawn, not simulated, no calls.
    bool isTemplateRoot() const { return template_; }
    bool destroyed() const { return destroyed_; }

    // --- transform (2D with a depth; world = parent world + parent scale * rotated local) ---
    Vec3 localPosition() const { return local_; }
    void setLocalPosition(Vec3 p);
    Vec3 position() const;
    void setPosition(Vec3 world);
    Vec2 localScale() const { return scale_; }
    void setLocalScale(Vec2 s);
    Vec2 worldScale() const;
    float localAngle() const { return angle_; }  ///< degrees, counter-clockwise
    void setLocalAngle(float degrees);
    float worldAngle() const;

    // --- screen-space widgets: a rectangle in logical pixels, relative to the parent widget ---
    bool isWidget() const { return widget_; }
    RectF localRect() const { return rect_; }
    void setRect(RectF r) { rect_ = r; }
    /// The rectangle in logical screen pixels.
    RectF screenRect() const;

    // --- components ---
    template <class T, class... Args>
    T& add(Args&&... args);
    template <class T>
    T* getComponent() const;
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    /// Internal: the physics sync sets a body's position without telling the colliders.
    void setPositionFromBody(Vec2 p, float angleDeg);

private:
    friend class Scene;
    friend class CloneScope;
    void addComponentPtr(std::shared_ptr<Component> c);
    void propagateActive(bool wasActive);
    void notifyTransform();

    Scene* scene_;
    Object* parent_ = nullptr;
    std::vector<std::shared_ptr<Object>> children_;
    std::vector<std::shared_ptr<Component>> components_;
    Vec3 local_{};
    Vec2 scale_{1.0f, 1.0f};
    float angle_ = 0.0f;
    RectF rect_{};
    bool activeSelf_ = true;
    bool template_ = false;
    bool widget_ = false;
    bool destroyed_ = false;
};

template <class T, class... Args>
T& Object::add(Args&&... args) {
    auto c = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *c;
    addComponentPtr(std::move(c));
    return ref;
}

template <class T>
T* Object::getComponent() const {
    for (const auto& c : components_) {
        if (c->removed_) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
T* Component::getComponent() const {
    return object_ ? object_->getComponent<T>() : nullptr;
}

}  // namespace eng
