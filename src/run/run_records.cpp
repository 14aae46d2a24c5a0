#include "run/run_records.h"

#include <algorithm>
#include <string>

#include "platform/core/numbers.h"
#include "platform/storage/prefs.h"
#include "platform/world/engine.h"
#include "run/topkontrolleri.h"
#include "save/keys.h"

void RunRecords::startUp() {
    if (!controller) return;
    eng::PrefStore& store = engine().prefs();
    // Whichever of the two starts up first: the balance the controller starts from, and its
    // height before the first frame (the scene's start).
    highest_ = controller->yükseltideğeri;
    startBalance_ = store.getInt(keys::altınıkaydet, controller->kaydedilenaltınsayısı);
    earned_ = 0;
    store.setFloat(keys::koşutepesi, highest_);
    store.setInt(keys::koşualtını, 0);
}

void RunRecords::frameUpdate() {
    if (!controller) return;
    eng::PrefStore& store = engine().prefs();
    if (controller->yükseltideğeri > highest_) {
        highest_ = controller->yükseltideğeri;
        store.setFloat(keys::koşutepesi, highest_);
        // The store answers from memory; the next coin's save, or the app leaving, makes it durable.
        if (highest_ > store.getFloat(keys::enyüksektırmanış)) store.setFloat(keys::enyüksektırmanış, highest_);
    }
    // Only pickups and chests change the balance during a run.
    const int32_t earned = std::max(0, eng::saturatingAdd(controller->altınsayısı, -startBalance_));
    if (earned != earned_) {
        earned_ = earned;
        store.setInt(keys::koşualtını, earned_);
    }
    if (resultScreen && resultScreen->activeInHierarchy()) {
        if (highestText) highestText->setText(std::to_string(eng::shownInteger(highest_)));
        if (coinsText) coinsText->setText(std::to_string(earned_) + "$");
    }
}
