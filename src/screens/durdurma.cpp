#include "screens/durdurma.h"

#include "ads/reklam.h"
#include "platform/world/engine.h"

void durdurmaekranıscripti::startUp() {
    if (durdurmaekranı) durdurmaekranı->setActive(false);
}

void durdurmaekranıscripti::Oyunudurdurvedeametbutonu() {
    // The paused state is the time scale itself; anything but exactly 1 counts as paused.
    if (engine().timeScale() == 1.0f) {
        if (durdurmaekranı) durdurmaekranı->setActive(true);
        engine().setTimeScale(0.0f);
    } else {
        engine().setTimeScale(1.0f);
        if (durdurmaekranı) durdurmaekranı->setActive(false);
    }
}

void durdurmaekranıscripti::Anamenüyedönbutonu() {
    if (auto r = reklam::reklamsınıfı.lock()) r->Tamekranreklamgöster();
    engine().loadScene(engine().activeBuildIndex() - 1);
    // The time scale outlives the scene: the menu must not open frozen.
    if (engine().timeScale() == 0.0f) engine().setTimeScale(1.0f);
}
