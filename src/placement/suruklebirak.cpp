#include "placement/suruklebirak.h"

#include <vector>

#include "names/cues.h"
#include "names/tags.h"
#include "platform/physics/physics.h"
#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "platform/world/input.h"
#include "platform/world/scene.h"

namespace {

/// The component of the coloured block that o belongs to (o itself, or an object inside it).
const sürüklebırak* bloğu(const eng::Object* o) {
    for (; o; o = o->parent())
        if (const auto* s = o->getComponent<sürüklebırak>()) return s;
    return nullptr;
}

void geçirgenYap(eng::Object* o, bool trigger) {
    if (!o) return;
    if (auto* box = o->getComponent<eng::BoxCollider>()) box->setTrigger(trigger);
}

}  // namespace

bool sürüklebırak::Tıklama() const { return engine().input().primaryHeld(); }

eng::Vec3 sürüklebırak::Pozisyon() const {
    eng::Camera* kamera = scene().mainCamera();
    if (!kamera) return {};
    eng::Vec2 ekran = engine().input().primaryPosition();
    return kamera->screenToWorld({ekran.x, ekran.y, 0.0f});
}

void sürüklebırak::frameUpdate() {
    if (Tıklama()) {
        if (sürüklenen && sürüklenen->tag == tags::renkliblok) Sürükle();
    } else if (Sürüklemedurumu) {
        Bırak();
    }
}

void sürüklebırak::Sürükle() {
    // Solid in the frame of the pick-up, a trigger from the next frame on: a held block passes
    // through whatever it is dragged across.
    geçirgen(Sürüklemedurumu);
    const eng::Vec3 p = Pozisyon();
    if (Sürüklemedurumu) {
        // The pressed point of the block stays under the pointer.
        sürüklenen->setPosition(p + yerdeğişimi);
        return;
    }
    // Tried in every held frame, so a press that begins beside the block and slides onto it
    // picks it up when it gets there.
    if (!bloğumaBasıldı(p)) return;
    Sürüklemedurumu = true;
    yerdeğişimi = sürüklenen->position() - p;
    sürüklenen->setLocalScale(kTutulanBoyut);
}

bool sürüklebırak::bloğumaBasıldı(eng::Vec3 p) const {
    // From the pointer, away from the world origin through it; whatever contains the pointer is
    // hit at distance 0 (and at the origin itself only the point is tested).
    const std::vector<eng::RayHit> hits = scene().physics().rayCastAll({p.x, p.y}, {p.x, p.y}, kArama);
    if (hits.empty()) return false;
    // The press lands on the nearest hit. Everything under the pointer is at distance 0, in no
    // particular order: there a movable block wins over what it overlaps (a column block, the
    // ball, a pickup), so a block dropped over the column can still be taken.
    const float nearest = hits.front().distance;
    for (const eng::RayHit& h : hits) {
        if (h.distance > nearest) break;
        const sürüklebırak* b = bloğu(h.object);
        if (!b || !b->sürüklenen || b->sürüklenen->tag != tags::renkliblok) continue;
        if (!b->sürüklenen->isAncestorOf(h.object)) continue;
        return b == this && !başkasıTutuluyor();
    }
    return false;
}

bool sürüklebırak::başkasıTutuluyor() const {
    // Asked only while a press is over this waiting block, so the walk costs nothing in play.
    for (eng::Component* c : scene().parts()) {
        const auto* s = dynamic_cast<const sürüklebırak*>(c);
        if (s && s != this && s->Sürüklemedurumu && !s->gone()) return true;
    }
    return false;
}

void sürüklebırak::Bırak() {
    if (hareketliyönokları) scene().destroy(*hareketliyönokları);
    Sürüklemedurumu = false;
    if (!sürüklenen) return;
    sürüklenen->setLocalScale(kDuranBoyut);
    sürüklenen->tag = tags::sabit;
    geçirgen(false);
    engine().cues().emit(cues::blockFixed, 0.0f, sürüklenen->position());
}

void sürüklebırak::geçirgen(bool trigger) {
    if (!sürüklenen) return;
    geçirgenYap(sürüklenen.get(), trigger);
    geçirgenYap(sürüklenen->child(0), trigger);
}
