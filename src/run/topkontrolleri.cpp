// The ball controller's own moments: start-up, the heads-up display every frame, steering every
// physics step, and the steering and jump buttons.

#include "run/topkontrolleri.h"

#include <string>

#include "connectivity/probe.h"
#include "names/cues.h"
#include "names/scenes.h"
#include "platform/core/numbers.h"
#include "platform/storage/prefs.h"
#include "platform/world/engine.h"
#include "save/keys.h"

namespace {

// What a steering press sets hız to.
constexpr float kSürüşHızı = 60.0f;

}  // namespace

Topkontrolleri::Topkontrolleri()
    : başlangıçhakkı(3), ödüllüreklamid(eng::ads::kTestRewardedUnitId), url(connectivity::probeAddress()) {}

void Topkontrolleri::startUp() {
    eng::PrefStore& kayıt = engine().prefs();
    startRoutine(internetbağlantıkontrolü());
    // The literal 3, not the field: every run starts with three lives in the store.
    kayıt.setInt(keys::başlangıçhakkı, 3);
    Top = getComponent<eng::RigidBody>();
    if (blokeklemegöstergesi) blokeklemegöstergesi->setActive(false);
    if (ölümsonrasıekran) ölümsonrasıekran->setActive(false);
    altınsayısı = kayıt.getInt(keys::altınıkaydet, kaydedilenaltınsayısı);
    // No frame has run yet: this records the scene's starting height.
    kayıt.setFloat(keys::enyüksekskor, yükseltideğeri);
    Ödüllüreklamıoluşturveyükle();
}

void Topkontrolleri::frameUpdate() {
    topdeğişti = engine().prefs().getInt(keys::topdeğişti);
    if (engine().activeBuildIndex() != scenes::oyunsahnesi.sıra) return;

    // Skin 0, and any number outside 1..6, keeps the picture the scene gave the ball.
    const eng::SpriteRef* resimler[] = {&topresim1, &topresim2, &topresim3, &topresim4, &topresim5, &topresim6};
    for (int n = 1; n <= 6; ++n) {
        if (topdeğişti != n) continue;
        if (eng::SpriteRenderer* r = top ? top->getComponent<eng::SpriteRenderer>() : nullptr)
            r->sprite = *resimler[n - 1];
    }

    if (Top) yükseltideğeri = Top->object().position().y + kYükseltiFarkı;
    // Truncated toward zero: -0.6 shows as 0M, -1.2 as -1M.
    if (yükselti) yükselti->setText(std::to_string(eng::shownInteger(yükseltideğeri)) + "M");
    if (haktexti) haktexti->setText("x" + std::to_string(başlangıçhakkı));
    if (altınsayısıtexti) altınsayısıtexti->setText(std::to_string(altınsayısı) + "$");
    // At 0 or 1 the text is left alone: spending a block clears it.
    if (blokeklemesayısı >= 2 && blokeklemetexti) blokeklemetexti->setText("+" + std::to_string(blokeklemesayısı));
}

void Topkontrolleri::physicsStep() {
    if (!Top) return;
    // During a physics step deltaTime() is the fixed step; both held buttons cancel.
    const float dt = engine().deltaTime();
    if (solaktif) Top->addForce({-(hız * dt), 0.0f});
    if (sağaktif) Top->addForce({hız * dt, 0.0f});
}

void Topkontrolleri::Sağagit() {
    hız = kSürüşHızı;
    sağaktif = true;
}

void Topkontrolleri::Sağagitme() { sağaktif = false; }

void Topkontrolleri::Solagit() {
    hız = kSürüşHızı;
    solaktif = true;
}

void Topkontrolleri::Solagitme() { solaktif = false; }

void Topkontrolleri::Zıplaa() {
    if (!zıpla) return;
    // One step of force: the jump's impulse is zıplamahızı times the fixed step.
    if (Top) Top->addForce({0.0f, zıplamahızı});
    zıpla = false;
    engine().cues().emit(cues::jump, 0.0f, object().position());
}
