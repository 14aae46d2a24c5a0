/*
 * Shows a button while the device offers an install, and asks it to keep saves worth losing.
 */
#include "screens/kurulum.h"

#include "platform/engine.h"
#include "platform/prefs.h"
#include "save/names.h"

void kurulum::startUp() {
    const eng::PrefStore& kayıt = engine().prefs();
    // One value above zero is enough: a single coin with the rest at 0 still asks.
    const bool kaybedilecek = kayıt.getInt(keys::altınıkaydet) > 0 || kayıt.getFloat(keys::eskiskor) > 0.0f ||
                              kayıt.getInt(keys::topalındı) > 0 || kayıt.getFloat(keys::enyüksektırmanış) > 0.0f;
    if (kaybedilecek) engine().device().keepSaves();
    frameUpdate();
}

void kurulum::frameUpdate() {
    const bool offered = engine().device().installOffered();
    if (kurbutonu && kurbutonu->activeSelf() != offered) kurbutonu->setActive(offered);
}

void kurulum::Kurbutonu() { engine().device().install(); }
