/*
 * Each probe runs as a routine on this component, and its verdict either changes the scene or
 * fills the message line.
 */
#include "connectivity/internetkontrolu.h"

#include "connectivity/probe.h"
#include "names/scenes.h"
#include "platform/world/engine.h"

// Copies the address, so a later setProbeAddress does not reach this instance.
internetkontrolü::internetkontrolü() : url(connectivity::probeAddress()) {}

void internetkontrolü::creation() { startRoutine(internetbağlantıkontrolü()); }

void internetkontrolü::kontrolbutonu() { startRoutine(internetbağlantıkontrolü()); }

void internetkontrolü::iptalbutonu() { engine().quit(); }

eng::Routine internetkontrolü::internetbağlantıkontrolü() {
    return connectivity::probe(*this, url, [this](bool online) {
        if (online) {
            engine().loadScene(scenes::anamenü.ad);
        } else if (mesaj) {
            mesaj->setText(kBağlantıyok);
        }
    });
}
