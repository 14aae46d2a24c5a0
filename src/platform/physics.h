#pragma once
// The physics of one scene: a Box2D world with gravity down.
//
// Colliders of objects without a rigid body of their own are fixtures of one shared static body.
// Contacts are recorded by the listener during the step and delivered after it, because Box2D
// forbids changing the world inside its callbacks. Changes requested while the world steps
// (enabling a body, solid/trigger switches, fixtures made or removed) wait until the step ends.

#include <box2d/box2d.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/types.h"

namespace eng {

class Collider;
class Object;

struct RayHit {
    Collider* collider = nullptr;
    Object* object = nullptr;  ///< the collider's own object
    float distance = 0.0f;     ///< along the ray; 0 for a collider that contains the start point
    Vec2 point{};
};

struct PhysicsSettings {
    Vec2 gravity{0.0f, -9.81f};
    float fixedStep = 1.0f / 60.0f;
    int velocityIterations = 8;
    int positionIterations = 3;
};

class PhysicsWorld : private b2ContactListener {
public:
    explicit PhysicsWorld(const PhysicsSettings& settings = {});
    ~PhysicsWorld() override;

    b2World& world() { return world_; }
    b2Body* staticBody() { return static_; }
    const PhysicsSettings& settings() const { return settings_; }
    void setGravity(Vec2 g);

    /// One fixed step of the world.
    void step();
    /// Runs fn now, or after the step when the world is stepping.
    void whenUnlocked(std::function<void()> fn);
    bool locked() const { return world_.IsLocked(); }

    struct ContactEvent {
        std::weak_ptr<void> a, b;  ///< the two colliders (as their components)
        Collider* ca = nullptr;
        Collider* cb = nullptr;
        bool begin = true;
        bool sensor = false;
    };
    /// Takes the contacts recorded since the last call.
    std::vector<ContactEvent> takeContacts();

    /// Every collider along the ray from origin, direction dir, length, nearest first; a collider
    /// containing the origin counts as hit at distance 0. A zero direction tests the point alone.
    std::vector<RayHit> rayCastAll(Vec2 origin, Vec2 dir, float length) const;
    /// Colliders containing the point.
    std::vector<RayHit> overlapPoint(Vec2 point) const;

    size_t stepCount() const { return steps_; }

private:
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void record(b2Contact* contact, bool begin);
    void flushDeferred();

    PhysicsSettings settings_;
    b2World world_;
    b2Body* static_ = nullptr;
    std::vector<ContactEvent> contacts_;
    std::vector<std::function<void()>> deferred_;
    size_t steps_ = 0;
};

}  // namespace eng
