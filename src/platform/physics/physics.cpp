#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>

#include "platform/world/components.h"

namespace eng {

PhysicsWorld::PhysicsWorld(const PhysicsSettings& settings)
    : settings_(settings), world_(b2Vec2(settings.gravity.x, settings.gravity.y)) {
    world_.SetContactListener(this);
    b2BodyDef def;
    def.type = b2_staticBody;
    static_ = world_.CreateBody(&def);
}

PhysicsWorld::~PhysicsWorld() { world_.SetContactListener(nullptr); }

void PhysicsWorld::setGravity(Vec2 g) {
    settings_.gravity = g;
    world_.SetGravity(b2Vec2(g.x, g.y));
}

void PhysicsWorld::step() {
    world_.Step(settings_.fixedStep, settings_.velocityIterations, settings_.positionIterations);
    ++steps_;
    endsToSwallow_.clear();  // reported in this step, or not at all
    // Before the requests deferred by the step: a body they switch on is settled after the next.
    settleKept();
    flushDeferred();
}

void PhysicsWorld::whenUnlocked(std::function<void()> fn) {
    if (world_.IsLocked())
        deferred_.push_back(std::move(fn));
    else
        fn();
}

void PhysicsWorld::flushDeferred() {
    while (!deferred_.empty()) {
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

namespace {

bool sameTouch(Collider* a, Collider* b, const Collider* ca, const Collider* cb) {
    return (a == ca && b == cb) || (a == cb && b == ca);
}

}  // namespace

bool PhysicsWorld::eventOf(b2Contact* contact, bool begin, ContactEvent& out) {
    auto* ca = reinterpret_cast<Collider*>(contact->GetFixtureA()->GetUserData().pointer);
    auto* cb = reinterpret_cast<Collider*>(contact->GetFixtureB()->GetUserData().pointer);
    if (!ca || !cb) return false;
    out.a = ca->weak_from_this();
    out.b = cb->weak_from_this();
    out.ca = ca;
    out.cb = cb;
    out.begin = begin;
    out.sensor = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    return true;
}

void PhysicsWorld::record(b2Contact* contact, bool begin) {
    // The touches of a body being switched off are kept, not ended.
    if (swallowEnds_ && !begin) return;
    if (!begin) {
        auto it = std::find(endsToSwallow_.begin(), endsToSwallow_.end(), contact);
        if (it != endsToSwallow_.end()) {
            endsToSwallow_.erase(it);
            return;
        }
    }
    ContactEvent e;
    if (eventOf(contact, begin, e)) contacts_.push_back(std::move(e));
}

void PhysicsWorld::setBodyEnabled(b2Body* body, bool on) {
    auto kept = std::find_if(kept_.begin(), kept_.end(), [body](const KeptTouches& k) { return k.body == body; });
    if (on) {
        if (body->IsEnabled()) return;
        body->SetEnabled(true);
        if (kept != kept_.end()) kept->waking = true;
        return;
    }
    if (!body->IsEnabled()) return;
    if (kept == kept_.end()) kept = kept_.insert(kept_.end(), KeptTouches{body, {}, false});
    kept->waking = false;
    for (b2ContactEdge* ce = body->GetContactList(); ce; ce = ce->next) {
        ContactEvent e;
        if (!ce->contact->IsTouching() || !eventOf(ce->contact, false, e)) continue;
        const bool known = std::any_of(kept->touches.begin(), kept->touches.end(),
                                       [&](const ContactEvent& k) { return sameTouch(k.ca, k.cb, e.ca, e.cb); });
        if (!known) kept->touches.push_back(std::move(e));
    }
    // Box2D ends every touch of a body it switches off.
    swallowEnds_ = true;
    body->SetEnabled(false);
    swallowEnds_ = false;
    if (kept->touches.empty()) kept_.erase(kept);
}

void PhysicsWorld::forgetBody(b2Body* body) {
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(), [body](const KeptTouches& k) { return k.body == body; }),
                kept_.end());
}

void PhysicsWorld::settleKept() {
    for (auto k = kept_.begin(); k != kept_.end();) {
        if (!k->waking) {
            ++k;
            continue;
        }
        for (const ContactEvent& t : k->touches) {
            if (t.a.expired() || t.b.expired()) continue;
            // Box2D begins again what still touches: that touch goes on, unless it changed kind.
            auto again = std::find_if(contacts_.begin(), contacts_.end(), [&](const ContactEvent& e) {
                return e.begin && sameTouch(e.ca, e.cb, t.ca, t.cb);
            });
            if (again != contacts_.end()) {
                if (again->sensor && !t.sensor) {
                    // Solid when switched off, a trigger now: the contact ends.
                    again->begin = false;
                    again->sensor = false;
                } else if (again->sensor == t.sensor) {
                    contacts_.erase(again);
                }
                continue;
            }
            // No longer touching: a solid contact ends now (a trigger has no end to report).
            if (!t.sensor) contacts_.push_back(t);
        }
        k = kept_.erase(k);
    }
}

void PhysicsWorld::sensorChanged(b2Fixture* fixture) {
    for (b2ContactEdge* ce = fixture->GetBody()->GetContactList(); ce; ce = ce->next) {
        b2Contact* c = ce->contact;
        // Box2D's view of the pair as of its last step: a pair it does not count as touching it
        // begins by itself, as the new kind, once it touches.
        if (!c->IsTouching() || (c->GetFixtureA() != fixture && c->GetFixtureB() != fixture)) continue;
        const b2Fixture* other = c->GetFixtureA() == fixture ? c->GetFixtureB() : c->GetFixtureA();
        if (other->IsSensor()) continue;  // a trigger's touch either way
        ContactEvent e;
        if (!eventOf(c, !fixture->IsSensor(), e)) continue;
        e.sensor = false;
        if (e.begin) {
            // Turned solid: the overlap it had as a trigger is a contact only if the shapes touch
            // now. If they do, Box2D sees a touch go on and reports no start, so it is reported
            // here; if not, Box2D ends at the next step a touch that never started: swallowed.
            b2Manifold m;
            c->Evaluate(&m, c->GetFixtureA()->GetBody()->GetTransform(), c->GetFixtureB()->GetBody()->GetTransform());
            if (m.pointCount == 0) {
                endsToSwallow_.push_back(c);
                continue;
            }
        }
        contacts_.push_back(std::move(e));
    }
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
    box.lowerBound = p - b2Vec2(0.001f, 0.001f);
    box.upperBound = p + b2Vec2(0.001f, 0.001f);
    world_.QueryAABB(&q, box);
    return q.hits;
}

std::vector<RayHit> PhysicsWorld::rayCastAll(Vec2 origin, Vec2 dir, float length) const {
    std::vector<RayHit> hits = overlapPoint(origin);
    float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    // Box2D asserts on a ray of zero length: a zero direction (or length) tests the point alone.
    if (len > 1e-6f && length > 0.0f) {
        b2Vec2 p1(origin.x, origin.y);
        b2Vec2 p2 = p1 + (length / len) * b2Vec2(dir.x, dir.y);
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
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; });
    return hits;
}

}  // namespace eng
