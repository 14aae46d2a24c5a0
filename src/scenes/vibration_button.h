#pragma once
// The vibration switch of a screen, beside the sound's: a round icon button "Titreşimbutonu"
// showing a phone, with shaking marks while vibration is on and a red stop sign while it is off.
// It shows only on a device that can vibrate. The choice is kept in the settings file with the
// sound's.

#include "platform/object.h"
#include "platform/scene.h"
#include "platform/sprite.h"
#include "platform/widgets.h"

class TitreşimAnahtarı : public eng::ComponentOf<TitreşimAnahtarı> {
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

namespace scenes {

/// The button at r (in parent's space when it has one) and its TitreşimAnahtarı, on a device that
/// can vibrate; false, and nothing built, on one that cannot.
bool buildVibrationButton(eng::Scene& s, eng::RectF r, eng::Object* parent = nullptr);

/// Reads the switch from the settings file of the engine's data folder into its device.
void loadVibrationSwitch(eng::Engine& engine);

}  // namespace scenes
