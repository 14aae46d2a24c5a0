/*
 * Steps a Box2D world, collects its contact callbacks as events and answers point and ray queries.
 * During a step Box2D calls back into record(), which only appends to a list; takeContacts() hands
 * that list over later. Changes requested while the world is locked queue up and run once the step
 * has returned. Both queries and the contact events find their collider through the pointer kept
 * in each fixture's user data, so that field must hold a Collider or null.
 */
#include "platform/physics.h"

#include <algorithm>
#include <cmath>

#include "platform/components.h"

namespace eng {

PhysicsWorld::PhysicsWorld(const PhysicsSettings& settings)
    : settings_(settings), world_(b2Vec2(settings.gravity.x, settings.gravity.y)) {
    world_.SetContactListener(this);
    b2BodyDef def;
    def.type = b2_staticBody;
    static_ = world_.CreateBody(&def);
}

// contacts_ is destroyed before world_, so the listener is unhooked first and nothing the world
// does while going down can reach it.
PhysicsWorld::~PhysicsWorld() { world_.SetContactListener(nullptr); }

void PhysicsWorld::setGravity(Vec2 g) {
    settings_.gravity = g;
    world_.SetGravity(b2Vec2(g.x, g.y));
}

void PhysicsWorld::step() {
    world_.Step(settings_.fixedStep, settings_.velocityIterations, settings_.positionIterations);
    ++steps_;
    flushDeferred();
}

// A deferred fn runs only after the step returns, so whatever it captures must stay valid until
// then.
void PhysicsWorld::whenUnlocked(std::function<void()> fn) {
    if (world_.IsLocked())
        deferred_.push_back(std::move(fn));
    else
        fn();
}

void PhysicsWorld::flushDeferred() {
    while (!deferred_.empty()) {
        // Taken out before running: a request queued by one of these calls lands in a fresh list,
        // not in the one being walked, and the outer loop picks it up.
        auto batch = std::move(deferred_);
        deferred_.clear();
        for (auto& fn : batch) fn();
    }
}

std::vector<PhysicsWorld::ContactEvent> PhysicsWorld::takeContacts() {
    std::vector<ContactEvent> out;
    out.swap(contacts_);
    return out;
}

void PhysicsWorld::BeginContact(b2Contact* contact) { record(contact, true); }
void PhysicsWorld::EndContact(b2Contact* contact) { record(contact, false); }

void PhysicsWorld::record(b2Contact* contact, bool begin) {
    auto* ca = reinterpret_cast<Collider*>(contact->GetFixtureA()->GetUserData().pointer);
    auto* cb = reinterpret_cast<Collider*>(contact->GetFixtureB()->GetUserData().pointer);
    if (!ca || !cb) return;
    ContactEvent e;
    // The raw pointers can outlive their colliders; the weak references let the receiver check
    // before using them.
    e.a = ca->weak_from_this();
    e.b = cb->weak_from_this();
    e.ca = ca;
    e.cb = cb;
    e.begin = begin;
    e.sensor = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    contacts_.push_back(std::move(e));
}

namespace {

RayHit hitOf(b2Fixture* f, float distance, b2Vec2 point) {
    RayHit h;
    h.collider = reinterpret_cast<Collider*>(f->GetUserData().pointer);
    h.object = h.collider ? h.collider->objectPtr() : nullptr;
    h.distance = distance;
    h.point = {point.x, point.y};
    return h;
}

bool usable(b2Fixture* f) {
    auto* c = reinterpret_cast<Collider*>(f->GetUserData().pointer);
    return c && !c->ignoreRaycast && !c->gone();
}

class PointQuery : public b2QueryCallback {
public:
    explicit PointQuery(b2Vec2 p) : p_(p) {}
    bool ReportFixture(b2Fixture* f) override {
        if (usable(f) && f->TestPoint(p_)) hits.push_back(hitOf(f, 0.0f, p_));
        return true;
    }
    std::vector<RayHit> hits;

private:
    b2Vec2 p_;
};

class RayQuery : public b2RayCastCallback {
public:
    explicit RayQuery(float length) : length_(length) {}
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2&, float fraction) override {
        if (usable(f)) hits.push_back(hitOf(f, fraction * length_, point));
        return 1.0f;  // keep going: every hit along the ray
    }
    std::vector<RayHit> hits;

private:
    float length_;
};

}  // namespace

std::vector<RayHit> PhysicsWorld::overlapPoint(Vec2 point) const {
    b2Vec2 p(point.x, point.y);
    PointQuery q(p);
    b2AABB box;
    // The box, 0.001 to each side, only gathers candidates; TestPoint in the callback decides.
    box.lowerBound = p - b2Vec2(0.001f, 0.001f);
    box.upperBound = p + b2Vec2(0.001f, 0.001f);
    world_.QueryAABB(&q, box);
    return q.hits;
}

std::vector<RayHit> PhysicsWorld::rayCastAll(Vec2 origin, Vec2 dir, float length) const {
    // Box2D's ray cast does not report a shape the ray starts inside, so those colliders are
    // gathered here, at distance 0.
    std::vector<RayHit> hits = overlapPoint(origin);
    float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    // Box2D asserts on a ray of zero length: a zero direction (or length) tests the point alone.
    if (len > 1e-6f && length > 0.0f) {
        b2Vec2 p1(origin.x, origin.y);
        // dir need not be a unit vector: (3, 4) with length 10 ends the ray at origin + (6, 8).
        b2Vec2 p2 = p1 + (length / len) * b2Vec2(dir.x, dir.y);
        // Far from the world's origin a short ray can round away to nothing, so the rounded end
        // points are checked too.
        if ((p2 - p1).LengthSquared() > b2_epsilon * b2_epsilon) {
            RayQuery q(length);
            world_.RayCast(&q, p1, p2);
            for (const RayHit& h : q.hits) {
                bool already =
                    std::any_of(hits.begin(), hits.end(), [&](const RayHit& o) { return o.collider == h.collider; });
                if (!already) hits.push_back(h);
            }
        }
    }
    // Stable, so hits at equal distance keep the order they were found in, those at the origin
    // first.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; });
    return hits;
}

}  // namespace eng
