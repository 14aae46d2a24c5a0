/*
 * Runs the menu from stored values: the saved skin number is read every frame and picks the
 * display ball's picture, while the best height is written once at start-up. Connectivity probes
 * run as routines alongside, and an offline result loads the connection-check scene. The buttons
 * load scenes by name or quit.
 */
#include "screens/anamenu.h"

#include "ads/reklam.h"
#include "connectivity/probe.h"
#include "names/scenes.h"
#include "platform/core/numbers.h"
#include "platform/storage/prefs.h"
#include "platform/world/engine.h"
#include "save/keys.h"

anamenü::anamenü() : url(connectivity::probeAddress()) {}

void anamenü::creation() { startRoutine(internetbağlantıkontrolü()); }

void anamenü::startUp() {
    // Shown as whole metres, truncated toward zero, with no unit.
    const float eskiskor = engine().prefs().getFloat(keys::eskiskor);
    if (enyüksekskoryazmenüye) enyüksekskoryazmenüye->setText(std::to_string(eng::shownInteger(eskiskor)));
    startRoutine(internetbağlantıkontrolü());
}

void anamenü::frameUpdate() {
    // Read anew each frame, so a changed choice shows without reopening the menu.
    topdeğişti = engine().prefs().getInt(keys::topdeğişti);
    if (engine().activeBuildIndex() != scenes::anamenü.sıra) return;

    // The position in this table is the stored skin number, so the order must not change.
    const eng::SpriteRef* resimler[] = {&topresimbaşlangıç, &topresim1, &topresim2, &topresim3,
                                        &topresim4,         &topresim5, &topresim6};
    // A number outside 0 to 6 would index past the table; the ball then keeps its current sprite.
    if (topdeğişti < 0 || topdeğişti > 6 || !top) return;
    if (auto* r = top->getComponent<eng::SpriteRenderer>()) r->sprite = *resimler[topdeğişti];

    // A spinning skin is shown from a still camera: the ball takes the spin, the camera loses its sway.
    if (topdeğişti == 3 || topdeğişti == 4) {
        if (auto* a = top->getComponent<eng::Animator>()) a->setController(dönentoplar);
        if (anakamera)
            if (auto* a = anakamera->getComponent<eng::Animator>()) a->setController(nullptr);
    }
}

void anamenü::Oynabutonu() {
    startRoutine(internetbağlantıkontrolü());
    engine().loadScene(scenes::oyunsahnesi.ad);
}

void anamenü::Marketbutonu() {
    engine().loadScene(scenes::market.ad);
    // The advert object is held weakly, so the banner request is skipped when it no longer exists.
    if (auto r = reklam::reklamsınıfı.lock()) r->Banneristek();
    engine().prefs().setInt(keys::marketegirildi, 1);
}

void anamenü::Çıkbutonu() { engine().quit(); }

eng::Routine anamenü::internetbağlantıkontrolü() {
    return connectivity::probe(*this, url, [this](bool online) {
        if (!online) engine().loadScene(scenes::girişinternetkontrolü.ad);
    });
}
