// The end of a run: the result screen with the run height and the best height, the restart, and
// saving the coin balance.

#include <string>

#include "ads/reklam.h"
#include "names/cues.h"
#include "platform/core/numbers.h"
#include "platform/storage/prefs.h"
#include "platform/world/engine.h"
#include "run/topkontrolleri.h"
#include "save/keys.h"

void Topkontrolleri::Ölmeekranı() {
    eng::PrefStore& store = engine().prefs();
    // Exactly 0: a count below 0 ends nothing.
    if (başlangıçhakkı == 0) {
        if (Top) Top->setSimulated(false);
        if (ölümsonrasıekran) ölümsonrasıekran->setActive(true);
        // The height recorded at the contact before this one, not the current height.
        const float a = store.getFloat(keys::enyüksekskor);
        const float e = store.getFloat(keys::eskiskor);
        if (şimdikiskoruyaz) şimdikiskoruyaz->setText(std::to_string(eng::shownInteger(a)));
        if (a > e) {
            if (enyüksekskoryaz) enyüksekskoryaz->setText(std::to_string(eng::shownInteger(a)));
            store.setFloat(keys::eskiskor, a);
        } else {
            if (enyüksekskoryaz) enyüksekskoryaz->setText(std::to_string(eng::shownInteger(e)));
        }
        engine().cues().emit(cues::runEnd, a, object().position());
    }
    // Every call, whatever the lives, as the very last step.
    store.setFloat(keys::enyüksekskor, yükseltideğeri);
}

void Topkontrolleri::Yenidenbaşlatbutonu() {
    startRoutine(internetbağlantıkontrolü());
    // Shows the full-screen advert only if one has loaded, and returns at once either way.
    if (auto r = reklam::reklamsınıfı.lock()) r->Tamekranreklamgöster();
    // The load below takes effect at the end of the frame; the steps after it still run here.
    engine().loadScene(engine().activeBuildIndex());
    if (engine().timeScale() == 0.0f) engine().setTimeScale(1.0f);
}

void Topkontrolleri::Oyunukaydet() {
    engine().prefs().setInt(keys::altınıkaydet, altınsayısı);
    // The game's only flush: coins picked up are on disk before anything else can happen.
    engine().prefs().flush();
}
