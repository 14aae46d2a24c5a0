#pragma once
// The pause screen: one button toggles between running and paused through the engine's time
// scale, another leaves the run for the main menu.

#include "platform/world/object.h"

class durdurmaekranıscripti : public eng::ComponentOf<durdurmaekranıscripti> {
public:
    eng::ObjectRef durdurmaekranı;  ///< the pause panel, shown while paused

    /// Hides the panel, whatever the time scale.
    void startUp() override;

    /// Pause at time scale exactly 1, otherwise resume.
    void Oyunudurdurvedeametbutonu();
    /// Full-screen advert, then the scene one below in the build order (the menu), unpaused.
    void Anamenüyedönbutonu();
};
