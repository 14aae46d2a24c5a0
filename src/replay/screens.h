#pragma once
// What the replays add to the screens: the result screen's WATCH and SHARE, the pause panel's
// ghost switch, and the menu's daily climb and best run. They are added to the scenes as they are
// built, by name of what they join, so that the screens' own files stay as they are.
//
// The same buttons stand in every engine that plays the game scene, its replays' included (there
// with owner nullptr: they do nothing), so that a recorded press finds the same thing under it.

#include "platform/world/scene.h"

namespace replay {

class Replays;

void addRunButtons(eng::Scene& game, Replays* owner);
void addMenuButtons(eng::Scene& menu, Replays& owner);

}  // namespace replay
