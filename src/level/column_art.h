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

/// A block of the column, at the blocks' aspect.
eng::SpriteRef block(const Look& look);
/// Three yellow teeth outlined in black, reddening toward their tips, at the given aspect (width /
/// height): they stand out on every block colour and on the night sky.
eng::SpriteRef spike(float aspect);
/// A black bomb ringed in orange-red, so that it shows against the dark sky.
eng::SpriteRef bomb();
eng::SpriteRef heart();
/// The coin of a coin tag; richer coins carry a richer emblem.
eng::SpriteRef coin(std::string_view tag);
/// How big the coin of a coin tag is drawn, in world units: richer coins are a little bigger.
float coinSize(std::string_view tag);
eng::SpriteRef chest();
/// The placeable-block pickup: a checkered cube in a soft glow with a star at its corner.
eng::SpriteRef blockPickup();

}  // namespace column_art
