#include "screens/arkaplan.h"

#include "platform/engine.h"

void arkaplandadurdur::startUp() { görülen_ = engine().timesInBackground(); }

void arkaplandadurdur::frameUpdate() {
    const uint64_t şimdi = engine().timesInBackground();
    if (şimdi == görülen_) return;
    görülen_ = şimdi;
    const bool bitti = ölümsonrasıekran && ölümsonrasıekran->activeInHierarchy();
    // Running is the time scale at exactly 1; a paused run stays paused.
    if (durdurma && !bitti && engine().timeScale() == 1.0f) durdurma->Oyunudurdurvedeametbutonu();
}
