/*
 * Folds a run into one number in a fixed order: the ball's body and its controller's figures
 * first, left out when no ball is found, then the generator and the world, which count either way.
 */
#include "run/state_hash.h"

#include "platform/world/engine.h"
#include "platform/world/state_hash.h"
#include "run/topkontrolleri.h"

namespace run {

eng::Object* ballOf(const eng::Scene& scene) {
    // The first match in root order wins; a template root is passed over even if it carries the
    // controller.
    for (const auto& root : scene.roots())
        if (!root->isTemplateRoot() && root->getComponent<Topkontrolleri>()) return root.get();
    return nullptr;
}

uint64_t stateHash(eng::Engine& engine) {
    if (!engine.hasScene()) return 0;
    eng::Scene& scene = engine.scene();
    eng::StateHash h;
    if (eng::Object* ball = ballOf(scene)) {
        if (auto* rb = ball->getComponent<eng::RigidBody>()) h.addBody(*rb);
        const auto* ctl = ball->getComponent<Topkontrolleri>();
        h.add(int64_t(ctl->başlangıçhakkı));
        h.add(int64_t(ctl->altınsayısı));
        h.add(int64_t(ctl->blokeklemesayısı));
        h.add(ctl->yükseltideğeri);
    }
    h.addRandom(engine);
    h.addWorld(scene);
    return h.value();
}

}  // namespace run
