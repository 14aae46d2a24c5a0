#pragma once
// The engine's own components: camera, sprite renderer, animator, rigid body and colliders.

#include <box2d/box2d.h>

#include <memory>
#include <string>

#include "platform/render/sprite.h"
#include "platform/world/object.h"

namespace eng {

/// An orthographic camera; its object's x and y are the centre of the view.
class Camera : public ComponentOf<Camera> {
public:
    float halfHeight = 8.0f;  ///< world units from the centre to the top edge of the view
    Color background = rgb(0x1b2440);
    /// Drawing only: the world is drawn this many logical pixels aside (a shake). The camera's
    /// position, and so the conversions below, stay where they are.
    Vec2 drawOffset{};
    /// A body the camera follows up and down: while the camera stands at that body's height, the
    /// view is drawn at the body's drawn height (see RigidBody::drawnPosition), or the body would
    /// jitter against it. The camera's own position stays what the game set.
    ObjectRef drawnWith;

    float pixelsPerUnit() const { return float(kLogicalHeight) / (2.0f * halfHeight); }
    float halfWidth() const { return halfHeight * float(kLogicalWidth) / float(kLogicalHeight); }
    /// Logical screen pixels of a world point (y up in the world, down on the screen).
    Vec2 worldToScreen(Vec2 world) const;
    /// The same with the view centred on centre rather than on the camera's position.
    Vec2 worldToScreen(Vec2 world, Vec2 centre) const;
    /// World point of a screen point, the depth added as the world z.
    Vec3 screenToWorld(Vec3 screen) const;

protected:
    bool takesPart() const override { return false; }
};

/// Draws a sprite centred on its object, size in world units times the object's world scale.
class SpriteRenderer : public ComponentOf<SpriteRenderer> {
public:
    SpriteRef sprite;
    Vec2 size{1.0f, 1.0f};
    Vec2 offset{};
    Color tint{255, 255, 255, 255};
    int order = 0;  ///< higher draws later, on top
    /// Drawing only: the picture is drawn this much wider and taller, in its own axes (a squash).
    /// The bounds, the render index and any collider keep the real size.
    Vec2 drawScale{1.0f, 1.0f};
    /// Moves every frame (a rigid body): kept out of the static bands of the render index.
    bool moving = false;

    /// The world bounds (without rotation): min x, min y, max x, max y.
    void bounds(float& x0, float& y0, float& x1, float& y1) const;
    int indexBand0 = 0, indexBand1 = -1;  ///< render index bookkeeping
    uint64_t drawSeq = 0;                 ///< equal orders draw in the order they appeared
    uint32_t indexStamp = 0;

protected:
    bool takesPart() const override { return false; }
    void onEnable() override;
    void onDisable() override;
    void onTransformChanged() override;
};

/// A named animation: a spin and a gentle sway of the object it plays on.
struct AnimationController {
    std::string name;
    float spinDegreesPerSecond = 0.0f;
    Vec2 swayAmplitude{};         ///< world units
    float swayPeriod = 1.0f;      ///< seconds
    float pulseAmplitude = 0.0f;  ///< relative change of scale
};
using AnimationControllerRef = std::shared_ptr<const AnimationController>;

/// Plays its controller on its object in game time; with no controller the object stays as it is.
class Animator : public ComponentOf<Animator> {
public:
    AnimationControllerRef controller;
    void setController(AnimationControllerRef c);
    float time() const { return time_; }

    void startUp() override;
    void frameUpdate() override;

protected:
    bool takesPart() const override { return true; }

private:
    float time_ = 0.0f;
    Vec3 basePosition_{};
    float baseAngle_ = 0.0f;
    Vec2 baseScale_{1.0f, 1.0f};
    bool baseSet_ = false;
};

/// A dynamic body. Its colliders are those on the same object.
class RigidBody : public ComponentOf<RigidBody> {
public:
    RigidBody() = default;
    RigidBody(const RigidBody& other);
    ~RigidBody() override;

    float mass = 1.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float gravityScale = 1.0f;
    bool fixedRotation = false;
    bool bullet = false;

    /// Adds a force at the centre for the next step (Box2D clears forces after each step).
    void addForce(Vec2 f);
    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    float angularVelocity() const;
    /// Degrees per second, counter-clockwise.
    void setAngularVelocity(float degreesPerSecond);
    /// Switches the simulation off and on; the velocity is kept, and so are the touches it has
    /// (see PhysicsWorld::setBodyEnabled).
    void setSimulated(bool on);
    bool simulated() const { return simulated_; }
    b2Body* body() const { return body_; }

    /// Copies the body's position onto the object after a step.
    void syncToObject();
    /// Engine: records where the next fixed step starts from.
    void beforeStep();
    /// Where the body is drawn: t (0..1, the remainder of a step the frame's time left over) of
    /// the way from where the last fixed step started to where it ended, so that it moves on every
    /// displayed frame, whatever the display's rate. The object keeps the step's position.
    Vec2 drawnPosition(float t) const;
    float drawnAngle(float t) const;
    /// Scales the densities of the body's fixtures so that together they weigh `mass`.
    void applyMass();

protected:
    bool takesPart() const override { return false; }
    void onEnable() override;
    void onDisable() override;
    void onTransformChanged() override;

private:
    friend class Collider;
    b2Body* body_ = nullptr;
    bool simulated_ = true;
    bool syncing_ = false;
    bool stepFromSet_ = false;
    Vec2 stepFrom_{};
    float stepFromAngle_ = 0.0f;
};

/// Box or circle collider, solid or a trigger.
/// @warning Its fixture is made when it is enabled: on a scene already running that is inside
/// Object::add, so set size, offset or friction afterwards and then call rebuild().
class Collider : public Component {
public:
    Vec2 offset{};
    bool isTrigger = false;
    /// Left out of ray casts (the pick-up query).
    bool ignoreRaycast = false;
    float friction = 0.4f;
    float restitution = 0.0f;
    float density = 1.0f;

    /// Switches between solid and trigger (applied after the step if the world is stepping).
    void setTrigger(bool trigger);
    b2Fixture* fixture() const { return fixture_; }
    /// The object of the body this collider belongs to: its own object here.
    Object* bodyObject() const { return objectPtr(); }

protected:
    Collider() = default;
    Collider(const Collider& other);
    ~Collider() override;
    bool takesPart() const override { return false; }
    void onEnable() override;
    void onDisable() override;
    void onTransformChanged() override;
    /// Makes the fixture on body; own: the body is this object's (shape relative to it), else the
    /// shared static body (shape at the world position).
    virtual b2Fixture* makeFixture(b2Body* body, bool own, b2FixtureDef& def) = 0;
    Vec2 worldCentre() const;

public:
    /// Re-makes the fixture (after a move, a change of size, or the body appearing).
    void rebuild();

private:
    friend class RigidBody;
    void destroyFixture();
    void forgetFixture();
    bool enabledForPhysics() const { return physicsEnabled_; }
    bool physicsEnabled_ = false;
    b2Fixture* fixture_ = nullptr;
    b2Body* fixtureBody_ = nullptr;
};

class BoxCollider : public ComponentOf<BoxCollider, Collider> {
public:
    Vec2 size{1.0f, 1.0f};

protected:
    b2Fixture* makeFixture(b2Body* body, bool own, b2FixtureDef& def) override;
};

class CircleCollider : public ComponentOf<CircleCollider, Collider> {
public:
    float radius = 0.5f;

protected:
    b2Fixture* makeFixture(b2Body* body, bool own, b2FixtureDef& def) override;
};

}  // namespace eng
