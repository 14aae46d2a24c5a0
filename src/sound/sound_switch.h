#pragma once
// The sound switch on a screen: its button turns every sound and the music off or on again, and
// its icon shows which. The choice outlives the scene and the launch (see sound_design.h).

#include "platform/render/sprite.h"
#include "platform/world/object.h"
#include "platform/world/widgets.h"

class SoundSwitch : public eng::ComponentOf<SoundSwitch> {
public:
    eng::Ref<eng::Image> icon;  ///< shows onIcon or offIcon
    eng::SpriteRef onIcon, offIcon;

    /// Shows the switch as the scene opens.
    void startUp() override { show(); }
    /// The button "Sesbutonu": sound off when it is on, on when it is off.
    void Sesbutonu();

private:
    void show();
};
