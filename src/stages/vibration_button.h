#pragma once
// The vibration switch of a screen, beside the sound's: a round icon button "Titreşimbutonu"
// showing a phone, with shaking marks while vibration is on and a red stop sign while it is off.
// It shows only on a device that can vibrate. The choice is kept in the settings file with the
// sound's.

#include "platform/render/sprite.h"
#include "platform/world/object.h"
#include "platform/world/scene.h"
#include "platform/world/widgets.h"

class VibrationSwitch : public eng::ComponentOf<VibrationSwitch> {
public:
    eng::Ref<eng::Image> icon;  ///< shows onIcon or offIcon
    eng::SpriteRef onIcon, offIcon;

    /// Shows the switch as the scene opens.
    void startUp() override;
    /// The button: vibration off when it is on, on (with a short buzz to feel) when it is off.
    void Titreşimbutonu();

private:
    void show();
};

namespace stages {

/// The button at r (in parent's space when it has one) and its VibrationSwitch, on a device that
/// can vibrate; false, and nothing built, on one that cannot.
bool buildVibrationButton(eng::Scene& s, eng::RectF r, eng::Object* parent = nullptr);

/// Reads the switch from the settings file of the engine's data folder into its device.
void loadVibrationSwitch(eng::Engine& engine);

}  // namespace stages
