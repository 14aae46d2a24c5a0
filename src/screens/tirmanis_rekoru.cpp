#include "screens/tirmanis_rekoru.h"

#include <string>

#include "platform/engine.h"
#include "platform/numbers.h"
#include "platform/prefs.h"
#include "save/names.h"

void tırmanışrekoru::startUp() {
    const float enyüksek = engine().prefs().getFloat(keys::enyüksektırmanış);
    if (enyüksektırmanışyazmenüye) enyüksektırmanışyazmenüye->setText(std::to_string(eng::shownInteger(enyüksek)));
}
