#pragma once
// The sound switch of a screen: a round icon button "Sesbutonu" showing a speaker, with sound
// bars while sound is on and a red stop sign while it is off.

#include "platform/world/scene.h"

namespace stages {

/// The button at r (in parent's space when it has one) and its SoundSwitch component.
void buildSoundButton(eng::Scene& s, eng::RectF r, eng::Object* parent = nullptr);

}  // namespace stages
