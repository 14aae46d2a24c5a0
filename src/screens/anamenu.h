#pragma once
// The main menu: shows the selected ball skin on a display ball and the best height, runs the
// connectivity probe, and serves the play, store and quit buttons.

#include <cstdint>
#include <string>

#include "platform/render/sprite.h"
#include "platform/world/components.h"
#include "platform/world/object.h"
#include "platform/world/routine.h"
#include "platform/world/widgets.h"

class anamenü : public eng::ComponentOf<anamenü> {
public:
    anamenü();

    // --- fields, in declaration order; public ones are wired by the scene author ---
private:
    std::string url;

public:
    eng::ObjectRef top;                       ///< the display ball: a sprite renderer and an animator
    eng::AnimationControllerRef dönentoplar;  ///< played by the display ball for skins 3 and 4
    eng::ObjectRef anakamera;                 ///< the menu camera, with an animator of its own
    eng::SpriteRef topresimbaşlangıç;
    eng::SpriteRef topresim1, topresim2, topresim3, topresim4, topresim5, topresim6;

private:
    int32_t topdeğişti = 0;

public:
    eng::Ref<eng::Text> enyüksekskoryazmenüye;

    // --- moments ---
    /// The first probe, before any start-up of the scene's objects.
    void creation() override;
    /// The best height, then a second probe.
    void startUp() override;
    /// The skin display.
    void frameUpdate() override;

    // --- buttons ---
    void Oynabutonu();
    void Marketbutonu();
    void Çıkbutonu();

private:
    eng::Routine internetbağlantıkontrolü();
};
