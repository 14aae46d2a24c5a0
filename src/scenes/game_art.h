#pragma once
// The game scene's pictures: the tower around the climb, its ledges, the night sky, the HUD icons
// and the round control buttons. Each is built once and shared.

#include "platform/sprite.h"

namespace game_art {

/// The sky behind everything: a night gradient that moves with the camera.
eng::SpriteRef sky();
/// A tile of faint stars (aspect 9:8), repeated up the tower.
eng::SpriteRef stars();
/// A tile of the tower's stone wall (aspect 1:3); left: the lit edge faces right.
eng::SpriteRef wall(bool left);
/// The ground at the foot of the tower, grass on top.
inline constexpr float kGroundAspect = 9.2f / 5.5f;
eng::SpriteRef ground();
/// A ledge of the starting stretch (aspect 5:1): stone with a mossy top.
eng::SpriteRef ledge();

/// HUD icons.
eng::SpriteRef heart();
eng::SpriteRef coin();
eng::SpriteRef heightArrow();
/// The placeable-block icon of the indicator.
eng::SpriteRef blockIcon();
/// The watch-advert icon: a screen with a play sign.
eng::SpriteRef videoIcon();
/// A translucent pill behind a HUD number (aspect 2.4:1).
eng::SpriteRef pill();

/// Round control buttons: an arrow pointing left or right, and the jump button.
eng::SpriteRef arrowButton(bool left);
eng::SpriteRef jumpButton();

}  // namespace game_art
