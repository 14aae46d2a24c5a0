#include "run/tirmanis_kaydi.h"

#include <algorithm>
#include <string>

#include "platform/engine.h"
#include "platform/numbers.h"
#include "platform/prefs.h"
#include "run/topkontrolleri.h"
#include "save/names.h"

void tırmanışkaydı::startUp() {
    if (!top) return;
    eng::PrefStore& kayıt = engine().prefs();
    // Whichever of the two starts up first: the balance the controller starts from, and its
    // height before the first frame (the scene's start).
    tepe_ = top->yükseltideğeri;
    başlangıçaltını_ = kayıt.getInt(keys::altınıkaydet, top->kaydedilenaltınsayısı);
    kazanılan_ = 0;
    kayıt.setFloat(keys::koşutepesi, tepe_);
    kayıt.setInt(keys::koşualtını, 0);
}

void tırmanışkaydı::frameUpdate() {
    if (!top) return;
    eng::PrefStore& kayıt = engine().prefs();
    if (top->yükseltideğeri > tepe_) {
        tepe_ = top->yükseltideğeri;
        kayıt.setFloat(keys::koşutepesi, tepe_);
        // The store answers from memory; the next coin's save, or the app leaving, makes it durable.
        if (tepe_ > kayıt.getFloat(keys::enyüksektırmanış)) kayıt.setFloat(keys::enyüksektırmanış, tepe_);
    }
    // Only pickups and chests change the balance during a run.
    const int32_t kazanılan = std::max(0, eng::saturatingAdd(top->altınsayısı, -başlangıçaltını_));
    if (kazanılan != kazanılan_) {
        kazanılan_ = kazanılan;
        kayıt.setInt(keys::koşualtını, kazanılan_);
    }
    if (ölümsonrasıekran && ölümsonrasıekran->activeInHierarchy()) {
        if (koşutepesiyaz) koşutepesiyaz->setText(std::to_string(eng::shownInteger(tepe_)));
        if (koşualtınıyaz) koşualtınıyaz->setText(std::to_string(kazanılan_) + "$");
    }
}
