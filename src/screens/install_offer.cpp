/*
 * Mirrors the device's install offer onto a button and asks for storage to be kept once progress
 * exists.
 */
#include "screens/install_offer.h"

#include "platform/storage/prefs.h"
#include "platform/world/engine.h"
#include "save/keys.h"

void InstallOffer::startUp() {
    const eng::PrefStore& store = engine().prefs();
    const bool toLose = store.getInt(keys::altınıkaydet) > 0 || store.getFloat(keys::eskiskor) > 0.0f ||
                        store.getInt(keys::topalındı) > 0 || store.getFloat(keys::enyüksektırmanış) > 0.0f;
    if (toLose) engine().device().keepSaves();
    // Sets the button's state at once, without waiting for the first frame.
    frameUpdate();
}

void InstallOffer::frameUpdate() {
    const bool offered = engine().device().installOffered();
    // Calls setActive only when the state differs.
    if (button && button->activeSelf() != offered) button->setActive(offered);
}

void InstallOffer::Kurbutonu() { engine().device().install(); }
