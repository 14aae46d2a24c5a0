// What the ball's contacts do, by the other object's tag: ground allows a jump, spikes and bombs
// cost a life and knock the ball aside, chests pay when the ball leaves them, triggers are
// pickups. Every new solid contact ends with the run-end check.

#include <string>
#include <string_view>

#include "names/cues.h"
#include "names/tags.h"
#include "platform/core/numbers.h"
#include "platform/storage/prefs.h"
#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "run/topkontrolleri.h"
#include "save/keys.h"

namespace {

// The knock-aside: the ball lands this far beside the obstacle.
constexpr float kYanaKayma = 0.72f;
// |x| below this is the middle band; between it and kDışSınır the outer bands.
constexpr float kOrtaSınır = 1.98f;
constexpr float kDışSınır = 2.5f;

// Read afresh at every test: a handler before may have changed or removed the object.
std::string_view etiketi(const eng::ObjectRef& o) { return o ? std::string_view(o->tag) : std::string_view(); }

}  // namespace

void Topkontrolleri::contactStart(const eng::Contact& contact) {
    const eng::ObjectRef& öteki = contact.other;
    if (etiketi(öteki) == tags::zemin) {
        zıpla = true;
        engine().cues().emit(cues::land, 0.0f, object().position());
    }
    if (etiketi(öteki) == tags::diken || etiketi(öteki) == tags::bomba) {
        başlangıçhakkı -= 1;
        // The plain count; the next frame writes the "x" form again.
        if (haktexti) haktexti->setText(std::to_string(başlangıçhakkı));
        engine().prefs().setInt(keys::başlangıçhakkı, başlangıçhakkı);
        engine().cues().emit(cues::hit, float(başlangıçhakkı), object().position());

        // Four tests in a row, each on the ball's position as the one before left it: a ball
        // that the middle-band tests push into an outer band is pushed back toward the middle.
        auto B = [this] { return object().position().x; };
        auto O = [&öteki] { return öteki ? öteki->position().x : 0.0f; };
        // The move also takes away the ball's speed across and its spin, so that it does not roll
        // straight back into what it touched: one touch, one life.
        auto taşı = [this](float x) {
            eng::Vec3 p = object().position();
            object().setPosition({x, p.y, p.z});
            hız = 0.0f;
            if (Top) {
                Top->setVelocity({0.0f, Top->velocity().y});
                Top->setAngularVelocity(0.0f);
            }
        };
        if (B() > -kOrtaSınır && B() < kOrtaSınır && B() > O()) taşı(O() + kYanaKayma);
        if (B() > -kOrtaSınır && B() < kOrtaSınır && B() < O()) taşı(O() - kYanaKayma);
        if (B() > kOrtaSınır && B() < kDışSınır) {
            if (B() > O()) taşı(O() - kYanaKayma);
            if (B() < O()) taşı(O() - kYanaKayma);
        }
        if (B() < -kOrtaSınır && B() > -kDışSınır) {
            if (B() > O()) taşı(O() + kYanaKayma);
            if (B() < O()) taşı(O() + kYanaKayma);
        }
    }
    Ölmeekranı();
}

void Topkontrolleri::contactEnd(const eng::Contact& contact) {
    const eng::ObjectRef& öteki = contact.other;
    if (etiketi(öteki) == tags::zemin) zıpla = false;
    // Chests pay when the ball leaves them.
    if (const int32_t altın = tags::değeri(etiketi(öteki), tags::sandıklar)) {
        engine().cues().emit(cues::chest, float(altın), öteki->position());
        scene().destroy(*öteki);
        altınsayısı = eng::saturatingAdd(altınsayısı, altın);
        Oyunukaydet();
    }
}

void Topkontrolleri::triggerEntry(eng::Collider& trigger) {
    const eng::ObjectRef öteki(&trigger.object());
    if (etiketi(öteki) == tags::hak) {
        engine().cues().emit(cues::life, float(başlangıçhakkı + 1), öteki->position());
        scene().destroy(*öteki);
        // The lives key keeps its old value until the next hazard.
        başlangıçhakkı += 1;
    }
    if (etiketi(öteki) == tags::renklibloktopla) {
        engine().cues().emit(cues::blockPickup, float(blokeklemesayısı + 1), öteki->position());
        scene().destroy(*öteki);
        const int32_t önce = blokeklemesayısı;
        blokeklemesayısı += 1;
        if (önce == 0 && blokeklemegöstergesi) blokeklemegöstergesi->setActive(true);
    }
    if (const int32_t altın = tags::değeri(etiketi(öteki), tags::altınlar)) {
        engine().cues().emit(cues::coin, float(altın), öteki->position());
        scene().destroy(*öteki);
        altınsayısı = eng::saturatingAdd(altınsayısı, altın);
        Oyunukaydet();
    }
}
