/*
 * Folds the ball, the generator and then the object tree into one running 64-bit value. The order
 * of the calls is part of the result: adding, dropping or moving one changes the hashes, and those
 * stored earlier no longer match. A missing ball, body or controller simply adds nothing.
 */
#include "replay/state_hash.h"

#include <box2d/box2d.h>

#include <cstring>
#include <functional>

#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "run/topkontrolleri.h"

namespace replay {

namespace {

struct Fnv {
    uint64_t h = 1469598103934665603ull;
    // Each byte is xored in and then multiplied, wrapping at 64 bits, so the same bytes in another
    // order give another hash.
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    // Takes the bit pattern, not the value: 0.0 and -0.0 hash differently, and the smallest drift
    // shows.
    void f(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        bytes(&u, 4);
    }
    void i(int64_t v) { bytes(&v, 8); }
};

}  // namespace

uint64_t stateHash(eng::Engine& engine) {
    if (!engine.hasScene()) return 0;
    eng::Scene& scene = engine.scene();
    Fnv h;
    if (eng::Object* ball = scene.stateBall.get()) {
        if (auto* rb = ball->getComponent<eng::RigidBody>(); rb && rb->body()) {
            const b2Body* b = rb->body();
            h.f(b->GetPosition().x);
            h.f(b->GetPosition().y);
            h.f(b->GetAngle());
            h.f(b->GetLinearVelocity().x);
            h.f(b->GetLinearVelocity().y);
            h.f(b->GetAngularVelocity());
            h.i(rb->simulated() ? 1 : 0);
        }
        if (auto* ctl = ball->getComponent<Topkontrolleri>()) {
            h.i(ctl->başlangıçhakkı);
            h.i(ctl->altınsayısı);
            h.i(ctl->blokeklemesayısı);
            h.f(ctl->yükseltideğeri);
        }
    }
    const eng::Random::State r = engine.random().snapshot();
    h.i(int64_t(r.state));
    h.i(int64_t(r.inc));
    // Every object of the world that is in play, where it stands (the screen's widgets are not the run).
    int64_t count = 0;
    // A std::function, so that the lambda can call itself. An inactive object or a widget ends its
    // whole branch, children included. Depth is left out.
    std::function<void(const eng::Object&)> walk = [&](const eng::Object& o) {
        if (!o.activeInHierarchy() || o.isWidget()) return;
        ++count;
        const eng::Vec3 p = o.position();
        h.f(p.x);
        h.f(p.y);
        for (const auto& c : o.children()) walk(*c);
    };
    for (const auto& root : scene.roots())
        if (!root->isTemplateRoot()) walk(*root);
    // The number of objects visited goes in last, after their positions.
    h.i(count);
    return h.h;
}

}  // namespace replay
