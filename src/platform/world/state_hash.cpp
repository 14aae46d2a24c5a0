/*
 * Feeds physics bodies, the random generator and the positions of world objects into the hash as a
 * sequence of numbers. In the world walk, templates, widgets and inactive branches add nothing.
 */
#include "platform/world/state_hash.h"

#include <box2d/box2d.h>

#include "platform/world/components.h"
#include "platform/world/engine.h"

namespace eng {

void StateHash::addBody(const RigidBody& rb) {
    const b2Body* b = rb.body();
    if (!b) return;
    add(b->GetPosition().x);
    add(b->GetPosition().y);
    add(b->GetAngle());
    add(b->GetLinearVelocity().x);
    add(b->GetLinearVelocity().y);
    add(b->GetAngularVelocity());
    add(int64_t(rb.simulated() ? 1 : 0));
}

void StateHash::addRandom(Engine& engine) {
    const Random::State r = engine.random().snapshot();
    add(int64_t(r.state));
    add(int64_t(r.inc));
}

namespace {

void walk(StateHash& h, const Object& o, int64_t& count) {
    // The return also leaves out everything below such an object.
    if (!o.activeInHierarchy() || o.isWidget()) return;
    ++count;
    const Vec3 p = o.position();
    h.add(p.x);
    h.add(p.y);
    for (const auto& c : o.children()) walk(h, *c, count);
}

}  // namespace

void StateHash::addWorld(const Scene& scene) {
    int64_t count = 0;
    for (const auto& root : scene.roots())
        if (!root->isTemplateRoot()) walk(*this, *root, count);
    // Two active objects add four coordinates and then the number 2.
    add(count);
}

}  // namespace eng
