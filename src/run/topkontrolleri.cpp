// The ball controller's own moments: start-up, the heads-up display every frame, steering every
// physics step, and the steering and jump buttons.

#include "run/topkontrolleri.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "connectivity/probe.h"
#include "names/cues.h"
#include "names/scenes.h"
#include "platform/core/numbers.h"
#include "platform/storage/prefs.h"
#include "platform/world/engine.h"
#include "save/keys.h"

namespace {

// What a steering press sets hız to.
constexpr float kRollSpeed = 60.0f;

/// Sets a text to prefix, n in decimal, suffix; a text that reads so already is left as it is, so
/// that a frame whose figures stand still builds no strings.
void show(eng::Text& t, std::string_view prefix, int32_t n, std::string_view suffix) {
    char buf[32];
    char* p = std::copy(prefix.begin(), prefix.end(), buf);
    p = std::to_chars(p, buf + 24, n).ptr;
    p = std::copy(suffix.begin(), suffix.end(), p);
    const std::string_view shown(buf, size_t(p - buf));
    if (t.text != shown) t.setText(std::string(shown));
}

}  // namespace

Topkontrolleri::Topkontrolleri()
    : başlangıçhakkı(3), ödüllüreklamid(eng::ads::kTestRewardedUnitId), url(connectivity::probeAddress()) {}

void Topkontrolleri::startUp() {
    eng::PrefStore& store = engine().prefs();
    startRoutine(internetbağlantıkontrolü());
    // The literal 3, not the field: every run starts with three lives in the store.
    store.setInt(keys::başlangıçhakkı, 3);
    Top = getComponent<eng::RigidBody>();
    if (blokeklemegöstergesi) blokeklemegöstergesi->setActive(false);
    if (ölümsonrasıekran) ölümsonrasıekran->setActive(false);
    altınsayısı = store.getInt(keys::altınıkaydet, kaydedilenaltınsayısı);
    // No frame has run yet: this records the scene's starting height.
    store.setFloat(keys::enyüksekskor, yükseltideğeri);
    Ödüllüreklamıoluşturveyükle();
}

void Topkontrolleri::frameUpdate() {
    // The skin is the store's, read again whenever the store may have changed (or the field was
    // set from outside since the last read).
    const eng::PrefStore& store = engine().prefs();
    if (&store != skinStore_ || store.revision() != skinRevision_ || topdeğişti != skinRead_) {
        topdeğişti = skinRead_ = store.getInt(keys::topdeğişti);
        skinStore_ = &store;
        skinRevision_ = store.revision();
    }
    if (engine().activeBuildIndex() != scenes::oyunsahnesi.sıra) return;

    // Skin 0, and any number outside 1..6, keeps the picture the scene gave the ball.
    const eng::SpriteRef* resimler[] = {&topresim1, &topresim2, &topresim3, &topresim4, &topresim5, &topresim6};
    for (int n = 1; n <= 6; ++n) {
        if (topdeğişti != n) continue;
        if (eng::SpriteRenderer* r = top ? top->getComponent<eng::SpriteRenderer>() : nullptr)
            r->sprite = *resimler[n - 1];
    }

    if (Top) yükseltideğeri = Top->object().position().y + kHeightOffset;
    // Truncated toward zero: -0.6 shows as 0M, -1.2 as -1M.
    if (yükselti) show(*yükselti, "", eng::shownInteger(yükseltideğeri), "M");
    if (haktexti) show(*haktexti, "x", başlangıçhakkı, "");
    if (altınsayısıtexti) show(*altınsayısıtexti, "", altınsayısı, "$");
    // At 0 or 1 the text is left alone: spending a block clears it.
    if (blokeklemesayısı >= 2 && blokeklemetexti) show(*blokeklemetexti, "+", blokeklemesayısı, "");
}

void Topkontrolleri::physicsStep() {
    if (!Top) return;
    // During a physics step deltaTime() is the fixed step; both held buttons cancel.
    const float dt = engine().deltaTime();
    if (solaktif) Top->addForce({-(hız * dt), 0.0f});
    if (sağaktif) Top->addForce({hız * dt, 0.0f});
}

void Topkontrolleri::Sağagit() {
    hız = kRollSpeed;
    sağaktif = true;
}

void Topkontrolleri::Sağagitme() { sağaktif = false; }

void Topkontrolleri::Solagit() {
    hız = kRollSpeed;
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
