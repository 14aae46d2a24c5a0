#include "screens/tirmanis_rekoru.h"

#include <algorithm>
#include <string>

#include "platform/engine.h"
#include "platform/numbers.h"
#include "platform/prefs.h"
#include "save/names.h"

void tırmanışrekoru::startUp() {
    // A best height is a point some run reached: saves from before the climbs were recorded have
    // a best and no highest climb.
    const eng::PrefStore& kayıt = engine().prefs();
    const float enyüksek = std::max(kayıt.getFloat(keys::enyüksektırmanış), kayıt.getFloat(keys::eskiskor));
    if (enyüksektırmanışyazmenüye) enyüksektırmanışyazmenüye->setText(std::to_string(eng::shownInteger(enyüksek)));
}
