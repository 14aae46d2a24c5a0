#pragma once
// The game scene's pictures: the tower around the climb, its ledges, the night sky, the HUD icons
// and the round control buttons. Each is built once and shared.

#include <vector>

#include "platform/render/sprite.h"

namespace game_art {

/// The sky behind everything: a night gradient with a glow low down, which moves with the camera.
/// One opaque, smooth picture over the whole view (aspect 9.4:16.6).
eng::SpriteRef sky();
/// The near stars, which scroll with the tower: a pattern of them repeats every kStarTileHeight
/// up the tower, over its whole width. Each is a small picture of one of kStarSizes sizes.
inline constexpr float kStarTileWidth = 9.0f, kStarTileHeight = 8.0f;
inline constexpr int kStarSizes = 5;
struct Star {
    float x, y;  ///< from the middle of its tile, y up, world units
    int size;    ///< 0 .. kStarSizes - 1
};
const std::vector<Star>& starTile();
/// The side of a star of that size, world units.
float starSide(int size);
eng::SpriteRef star(int size);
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
