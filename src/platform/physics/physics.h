#pragma once
// The physics of one scene: a Box2D world with gravity down.
//
// Colliders of objects without a rigid body of their own are fixtures of one shared static body.
// Contacts are recorded by the listener during the step and delivered after it, because Box2D
// forbids changing the world inside its callbacks. Changes requested while the world steps
// (enabling a body, solid/trigger switches, fixtures made or removed) wait until the step ends.
//
// Two rules of the delivery that Box2D does not keep by itself:
// - A body switched off keeps its contacts: the touches it had then neither end nor begin again
//   when it is switched back on. After the first step that follows, a kept touch that still
//   touches simply goes on, and one that no longer touches ends then. A touch begun afresh
//   afterwards counts as always.
// - A collider switched between solid and trigger while it touches something is reported as a
//   touch of its new kind would be: becoming solid starts a contact, becoming a trigger ends one.

#include <box2d/box2d.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/types.h"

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

    /// Switches a body's simulation off or on, keeping its touches across (the rule above).
    /// Call only while the world is not stepping.
    void setBodyEnabled(b2Body* body, bool on);
    /// A body is about to be destroyed: forgets the touches kept for it.
    void forgetBody(b2Body* body);
    /// A fixture has just been switched between solid and trigger: reports its touches anew.
    void sensorChanged(b2Fixture* fixture);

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
    static bool eventOf(b2Contact* contact, bool begin, ContactEvent& out);
    void flushDeferred();
    /// After a step: the kept touches of bodies switched back on either go on or end.
    void settleKept();

    struct KeptTouches {
        b2Body* body = nullptr;
        /// The touches it had when switched off, each as its end (begin false), the event
        /// reported should it no longer touch once switched on.
        std::vector<ContactEvent> touches;
        bool waking = false;  ///< switched on again: settled after the next step
    };

    PhysicsSettings settings_;
    b2World world_;
    b2Body* static_ = nullptr;
    std::vector<ContactEvent> contacts_;
    std::vector<std::function<void()>> deferred_;
    std::vector<KeptTouches> kept_;
    bool swallowEnds_ = false;
    std::vector<b2Contact*> endsToSwallow_;  ///< turned solid apart: Box2D would end them
    size_t steps_ = 0;
};

}  // namespace eng
