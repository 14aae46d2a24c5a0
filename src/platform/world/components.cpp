/*
 * Converts between world and screen coordinates, plays simple computed animations, and keeps Box2D
 * bodies and fixtures in line with the components that own them. Enabling a component registers or
 * creates its counterpart in the render index or physics world, disabling removes it, and a
 * transform change passes the new placement on. Bodies and fixtures are made and destroyed through
 * PhysicsWorld::whenUnlocked, since Box2D does not allow that during a step; callbacks that use
 * the component first check a weak reference to it. A collider's fixture sits on its own object's
 * body if there is one, else on the scene's static body, so creating a body rebuilds the
 * colliders.
 */
#include "platform/world/components.h"

#include <algorithm>
#include <cmath>

#include "platform/world/engine.h"
#include "platform/world/scene.h"

namespace eng {

namespace {
// 180 / pi. Objects hold angles in degrees and Box2D in radians: divide on the way in, multiply on
// the way out.
constexpr float kDegPerRad = 57.29577951308232f;
}

// ---------------------------------------------------------------------------------------------
// Camera

Vec2 Camera::worldToScreen(Vec2 world) const {
    const Vec3 c = object().position();
    return worldToScreen(world, {c.x, c.y});
}

// The y axis flips here. With halfHeight 8, a point 8 units above centre lies 8 * kLogicalHeight /
// 16 above the middle, which is screen y 0, the top edge.
Vec2 Camera::worldToScreen(Vec2 world, Vec2 centre) const {
    float ppu = pixelsPerUnit();
    return {float(kLogicalWidth) * 0.5f + (world.x - centre.x) * ppu,
            float(kLogicalHeight) * 0.5f - (world.y - centre.y) * ppu};
}

// Inverse of worldToScreen around the camera's own position: screen y 0 gives c.y + halfHeight.
Vec3 Camera::screenToWorld(Vec3 screen) const {
    Vec3 c = object().position();
    float ppu = pixelsPerUnit();
    return {c.x + (screen.x - float(kLogicalWidth) * 0.5f) / ppu, c.y - (screen.y - float(kLogicalHeight) * 0.5f) / ppu,
            c.z + screen.z};
}

// ---------------------------------------------------------------------------------------------
// SpriteRenderer

void SpriteRenderer::bounds(float& x0, float& y0, float& x1, float& y1) const {
    Vec3 p = object().position();
    Vec2 s = object().worldScale();
    // The absolute value keeps min below max when a negative scale mirrors the sprite.
    float hw = std::fabs(size.x * s.x) * 0.5f, hh = std::fabs(size.y * s.y) * 0.5f;
    // A turned sprite gets its half diagonal both ways, which covers it at any angle: half sizes
    // 1.5 and 2 both become 2.5.
    if (object().worldAngle() != 0.0f) hw = hh = std::sqrt(hw * hw + hh * hh);
    float cx = p.x + offset.x * s.x, cy = p.y + offset.y * s.y;
    x0 = cx - hw;
    x1 = cx + hw;
    y0 = cy - hh;
    y1 = cy + hh;
}

void SpriteRenderer::onEnable() {
    if (object().getComponent<RigidBody>()) moving = true;
    // A new number on each enable, so a sprite switched off and on again counts as newly appeared
    // among equal orders.
    drawSeq = scene().nextDrawSeq();
    scene().renderIndex().insert(this);
}

void SpriteRenderer::onDisable() { scene().renderIndex().remove(this); }

void SpriteRenderer::onTransformChanged() { scene().renderIndex().moved(this); }

// ---------------------------------------------------------------------------------------------
// Animator

void Animator::setController(AnimationControllerRef c) {
    // Setting the controller already playing must not restart it.
    if (c == controller) return;
    controller = std::move(c);
    time_ = 0.0f;
    baseSet_ = false;
}

void Animator::startUp() { baseSet_ = false; }

void Animator::frameUpdate() {
    if (!controller) return;
    Object& o = object();
    // The base pose is taken once, on the first frame played. Later frames are computed from it
    // and the total time, not from the previous frame, so rounding does not build up; a position
    // set by hand during a sway is overwritten on the next frame.
    if (!baseSet_) {
        basePosition_ = o.localPosition();
        baseAngle_ = o.localAngle();
        baseScale_ = o.localScale();
        baseSet_ = true;
    }
    time_ += engine().deltaTime();
    const AnimationController& a = *controller;
    // Each effect writes its part of the transform only when it is in use. From 30 degrees at 90
    // per second, 4 seconds give 390, wrapped to 30.
    if (a.spinDegreesPerSecond != 0.0f) o.setLocalAngle(std::fmod(baseAngle_ + a.spinDegreesPerSecond * time_, 360.0f));
    if (a.swayAmplitude.x != 0.0f || a.swayAmplitude.y != 0.0f) {
        // The lower limit prevents a division by zero. A quarter of the way through the period the
        // sine is 1 and the offset is the full amplitude.
        float phase = std::sin(2.0f * 3.14159265f * time_ / std::max(a.swayPeriod, 0.01f));
        o.setLocalPosition({basePosition_.x + a.swayAmplitude.x * phase, basePosition_.y + a.swayAmplitude.y * phase,
                            basePosition_.z});
    }
    if (a.pulseAmplitude != 0.0f) {
        // The pulse shares swayPeriod. An amplitude of 0.1 moves the scale between 0.9 and 1.1
        // times the base.
        float k = 1.0f + a.pulseAmplitude * std::sin(2.0f * 3.14159265f * time_ / std::max(a.swayPeriod, 0.01f));
        o.setLocalScale({baseScale_.x * k, baseScale_.y * k});
    }
}

// ---------------------------------------------------------------------------------------------
// RigidBody

RigidBody::RigidBody(const RigidBody& other)
    : ComponentOf<RigidBody>(other),
      mass(other.mass),
      linearDamping(other.linearDamping),
      angularDamping(other.angularDamping),
      gravityScale(other.gravityScale),
      fixedRotation(other.fixedRotation),
      bullet(other.bullet),
      simulated_(other.simulated_) {}

RigidBody::~RigidBody() = default;

void RigidBody::onEnable() {
    PhysicsWorld& pw = scene().physics();
    pw.whenUnlocked([this, keep = weak_from_this()] {
        // By the time this runs the component may be gone or off its object, or may already have a
        // body; a second one must not be made.
        if (keep.expired() || body_ || !objectPtr()) return;
        b2BodyDef def;
        def.type = b2_dynamicBody;
        Vec3 p = object().position();
        def.position.Set(p.x, p.y);
        def.angle = object().worldAngle() / kDegPerRad;
        def.linearDamping = linearDamping;
        def.angularDamping = angularDamping;
        def.gravityScale = gravityScale;
        def.fixedRotation = fixedRotation;
        def.bullet = bullet;
        def.enabled = simulated_;
        def.userData.pointer = reinterpret_cast<uintptr_t>(this);
        // body_ has to be set before the colliders rebuild, because Collider::rebuild asks for it
        // to choose between this body and the static one.
        body_ = scene().physics().world().CreateBody(&def);
        // Colliders on this object belong to this body.
        for (const auto& c : object().components())
            if (auto* col = dynamic_cast<Collider*>(c.get())) col->rebuild();
        applyMass();
    });
}

void RigidBody::onDisable() {
    if (!body_ || scene().tearingDown()) return;
    b2Body* body = body_;
    // Cleared at once, though the body is destroyed later: from here on velocity and force calls
    // do nothing, and enabling again can make a new body.
    body_ = nullptr;
    b2World* world = &scene().physics().world();
    PhysicsWorld* physics = &scene().physics();
    // The body is destroyed even if the component has gone by then, so everything needed for that
    // is captured by value.
    scene().physics().whenUnlocked([this, keep = weak_from_this(), body, world, physics] {
        // The fixtures go with the body: its colliders forget them first.
        if (!keep.expired() && objectPtr())
            for (const auto& c : object().components())
                if (auto* col = dynamic_cast<Collider*>(c.get()))
                    if (col->fixtureBody_ == body) col->forgetFixture();
        physics->forgetBody(body);
        world->DestroyBody(body);
    });
}

// A fixture's mass is proportional to its density, so one factor corrects them all: for mass 3 and
// fixtures weighing 2, each density is multiplied by 1.5. A mass of zero or less leaves the
// densities as they are.
void RigidBody::applyMass() {
    if (!body_ || mass <= 0.0f) return;
    b2MassData md;
    body_->GetMassData(&md);
    if (md.mass <= 0.0f) return;
    float k = mass / md.mass;
    for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) f->SetDensity(f->GetDensity() * k);
    // SetDensity alone does not change the body's mass; this recomputes it from the fixtures.
    body_->ResetMassData();
}

void RigidBody::beforeStep() {
    if (!objectPtr()) return;
    const Vec3 p = object().position();
    stepFrom_ = {p.x, p.y};
    stepFromAngle_ = object().worldAngle();
    stepFromSet_ = true;
}

Vec2 RigidBody::drawnPosition(float t) const {
    const Vec3 p = object().position();
    // No step start is recorded yet, or the object was moved since: draw it where it stands.
    if (!stepFromSet_) return {p.x, p.y};
    return {stepFrom_.x + (p.x - stepFrom_.x) * t, stepFrom_.y + (p.y - stepFrom_.y) * t};
}

float RigidBody::drawnAngle(float t) const {
    const float to = object().worldAngle();
    if (!stepFromSet_) return to;
    // The shorter way round.
    const float turn = std::remainder(to - stepFromAngle_, 360.0f);
    // Works back from the end angle. From 350 to 10 degrees the turn is 20, so t = 0.5 gives 0 and
    // not 180.
    return to - turn * (1.0f - t);
}

void RigidBody::onTransformChanged() {
    // Put somewhere by hand: drawn there at once, not slid to from where it was.
    stepFromSet_ = false;
    if (!body_ || syncing_) return;
    b2Body* body = body_;
    Vec3 p = object().position();
    float a = object().worldAngle() / kDegPerRad;
    // A body put somewhere by hand wakes up there, or a resting one would hover where it was set.
    scene().physics().whenUnlocked([body, p, a] {
        body->SetTransform(b2Vec2(p.x, p.y), a);
        body->SetAwake(true);
    });
}

void RigidBody::addForce(Vec2 f) {
    // The final true wakes a sleeping body, which would otherwise ignore the force.
    if (body_ && simulated_) body_->ApplyForceToCenter(b2Vec2(f.x, f.y), true);
}

Vec2 RigidBody::velocity() const {
    if (!body_) return {};
    b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

// Without a body the value is dropped, not kept for when one is made.
void RigidBody::setVelocity(Vec2 v) {
    if (body_) body_->SetLinearVelocity(b2Vec2(v.x, v.y));
}

float RigidBody::angularVelocity() const { return body_ ? body_->GetAngularVelocity() * kDegPerRad : 0.0f; }

void RigidBody::setAngularVelocity(float degreesPerSecond) {
    if (body_) body_->SetAngularVelocity(degreesPerSecond / kDegPerRad);
}

void RigidBody::setSimulated(bool on) {
    // Remembered even without a body: onEnable creates the body enabled or disabled accordingly.
    simulated_ = on;
    if (!body_) return;
    b2Body* body = body_;
    PhysicsWorld* physics = &scene().physics();
    physics->whenUnlocked([body, on, physics] { physics->setBodyEnabled(body, on); });
}

void RigidBody::syncToObject() {
    if (!body_ || !objectPtr()) return;
    b2Vec2 p = body_->GetPosition();
    object().setPositionFromBody({p.x, p.y}, body_->GetAngle() * kDegPerRad);
}

// ---------------------------------------------------------------------------------------------
// Colliders

Collider::Collider(const Collider& other)
    : Component(other),
      offset(other.offset),
      isTrigger(other.isTrigger),
      ignoreRaycast(other.ignoreRaycast),
      friction(other.friction),
      restitution(other.restitution),
      density(other.density) {}

Collider::~Collider() = default;

Vec2 Collider::worldCentre() const {
    Vec3 p = object().position();
    Vec2 s = object().worldScale();
    return {p.x + offset.x * s.x, p.y + offset.y * s.y};
}

void Collider::setTrigger(bool trigger) {
    isTrigger = trigger;
    if (!fixture_) return;
    b2Fixture* f = fixture_;
    scene().physics().whenUnlocked([f, trigger, keep = weak_from_this(), this] {
        // If a rebuild has replaced the fixture meanwhile, the new one was already made from
        // isTrigger.
        if (keep.expired() || fixture_ != f) return;
        const bool was = f->IsSensor();
        f->SetSensor(trigger);
        f->GetBody()->SetAwake(true);
        if (was != trigger) scene().physics().sensorChanged(f);
    });
}

// Touches the Box2D world directly, so call it only from inside a whenUnlocked callback.
void Collider::destroyFixture() {
    if (!fixture_) return;
    fixtureBody_->DestroyFixture(fixture_);
    fixture_ = nullptr;
    fixtureBody_ = nullptr;
}

// Drops the pointers without destroying anything, for when the body is about to take its fixtures
// with it.
void Collider::forgetFixture() {
    fixture_ = nullptr;
    fixtureBody_ = nullptr;
}

void Collider::rebuild() {
    if (!objectPtr() || scene().tearingDown()) return;
    scene().physics().whenUnlocked([this, keep = weak_from_this()] {
        if (keep.expired() || !objectPtr()) return;
        destroyFixture();
        // Checked after the old fixture is destroyed, so a disabled collider ends up with none.
        if (!enabledForPhysics()) return;
        auto* rb = object().getComponent<RigidBody>();
        // A RigidBody whose body is not made yet counts as none: the fixture goes on the static
        // body until the new body rebuilds it.
        bool own = rb && rb->body();
        b2Body* body = own ? rb->body() : scene().physics().staticBody();
        b2FixtureDef def;
        def.isSensor = isTrigger;
        def.friction = friction;
        def.restitution = restitution;
        def.density = density;
        def.userData.pointer = reinterpret_cast<uintptr_t>(this);
        fixture_ = makeFixture(body, own, def);
        fixtureBody_ = body;
        if (own) rb->applyMass();  // the body's mass stays what was asked, whatever the shapes
    });
}

void Collider::onEnable() {
    // Must come before rebuild(), which makes no fixture while this is false.
    physicsEnabled_ = true;
    rebuild();
}

void Collider::onDisable() {
    physicsEnabled_ = false;
    if (scene().tearingDown()) return;
    scene().physics().whenUnlocked([this, keep = weak_from_this()] {
        // If the collider was enabled again before this runs, its fixture stays.
        if (!keep.expired() && !physicsEnabled_) destroyFixture();
    });
}

void Collider::onTransformChanged() {
    auto* rb = object().getComponent<RigidBody>();
    if (rb && rb->body()) return;  // the body carries it
    // On the static body the shape is fixed at world coordinates, so a move needs a new fixture.
    rebuild();
}

b2Fixture* BoxCollider::makeFixture(b2Body* body, bool own, b2FixtureDef& def) {
    Vec2 s = object().worldScale();
    // The minimum keeps a zero size or scale from giving Box2D a degenerate polygon.
    float hw = std::max(std::fabs(size.x * s.x) * 0.5f, 0.005f);
    float hh = std::max(std::fabs(size.y * s.y) * 0.5f, 0.005f);
    b2PolygonShape shape;
    if (own) {
        // Relative to the body, which supplies position and rotation itself, hence the angle of 0.
        shape.SetAsBox(hw, hh, b2Vec2(offset.x * s.x, offset.y * s.y), 0.0f);
    } else {
        Vec2 c = worldCentre();
        shape.SetAsBox(hw, hh, b2Vec2(c.x, c.y), object().worldAngle() / kDegPerRad);
    }
    def.shape = &shape;
    // CreateFixture copies the shape, so the local one may go out of scope.
    return body->CreateFixture(&def);
}

b2Fixture* CircleCollider::makeFixture(b2Body* body, bool own, b2FixtureDef& def) {
    Vec2 s = object().worldScale();
    b2CircleShape shape;
    // A circle cannot stretch, so the larger axis decides: radius 0.5 at scale (2, -3) gives 1.5.
    shape.m_radius = std::max(radius * std::max(std::fabs(s.x), std::fabs(s.y)), 0.005f);
    if (own) {
        shape.m_p.Set(offset.x * s.x, offset.y * s.y);
    } else {
        Vec2 c = worldCentre();
        shape.m_p.Set(c.x, c.y);
    }
    def.shape = &shape;
    return body->CreateFixture(&def);
}

}  // namespace eng
