#include "screens/climb_record.h"

#include <algorithm>
#include <string>

#include "platform/core/numbers.h"
#include "platform/storage/prefs.h"
#include "platform/world/engine.h"
#include "save/keys.h"

void ClimbRecord::startUp() {
    // A best height is a point some run reached: saves from before the climbs were recorded have
    // a best and no highest climb.
    const eng::PrefStore& store = engine().prefs();
    const float highest = std::max(store.getFloat(keys::enyüksektırmanış), store.getFloat(keys::eskiskor));
    if (text) text->setText(std::to_string(eng::shownInteger(highest)));
}
