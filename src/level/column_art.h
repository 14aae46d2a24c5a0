#pragma once
// The pictures of the column: the blocks of the four families and what they carry (spikes,
// bombs, extra lives, coins, gold chests, the placeable-block pickup). Each is built once and
// shared; the game scene's floor shows the same spike and pickup.

#include <string_view>

#include "platform/render/sprite.h"

namespace column_art {

/// A block's look: family 1 plain, 2 two colours (main on top, second below), 3 main dotted with
/// second, 4 main striped with second.
struct Look {
    eng::Color main;
    eng::Color second;
    int family;
};

/// A block of the column, at the blocks' aspect, or as wide as given (a block that reaches into a
/// wall); one picture for each look and width.
eng::SpriteRef block(const Look& look, float width = 0.0f);
/// The hazards' colour: a blue violet, far in hue from every pickup's gold, red, pink and cyan. A
/// hazard is bright violet over dark: the violet stands out on the night sky, and where it is set
/// into a block its dark foot or body stands out on every block colour (all much lighter).
inline constexpr eng::Color kHazardViolet = eng::rgb(0x925cff);
inline constexpr eng::Color kHazardEdge = eng::rgb(0x12061c);
/// Three violet teeth edged in near black, paling toward their tips, on a dark plate at their
/// foot, at the given aspect (width / height).
eng::SpriteRef spike(float aspect);
/// A dark bomb in a thick ring, violet on top and dark at its foot, a pale violet spark on its fuse.
eng::SpriteRef bomb();
eng::SpriteRef heart();
/// The coin of a coin tag; richer coins carry a richer emblem.
eng::SpriteRef coin(std::string_view tag);
/// How big the coin of a coin tag is drawn, in world units: richer coins are a little bigger.
float coinSize(std::string_view tag);
eng::SpriteRef chest();
/// The placeable-block pickup: a cube checkered cyan and yellow in a soft glow, a star at its corner.
eng::SpriteRef blockPickup();

}  // namespace column_art
