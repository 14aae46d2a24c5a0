#pragma once
// The coloured block that the block icon drops into the column, as a template to copy.

#include "platform/world/object.h"
#include "platform/world/scene.h"

namespace stages {

/// Size of the block's picture and collider before its scale, in world units. The template
/// stands at the resting size (1.047051, 1.272704), so a waiting block already looks as it will
/// once fixed, about as big as a block of the column.
inline constexpr float kRenkliBlokGenişliği = 1.5f;
inline constexpr float kRenkliBlokYüksekliği = 0.34f;

/// Builds the template "renkliblokk", tagged "renkliblok": a solid block with a coloured picture,
/// its first child "renkliblokzemini" (a solid strip along its top, tagged "zemin", so the ball
/// can jump off a placed block), the arrows "hareketliyönokları" that show it can be moved, a
/// sürüklebırak that moves the block itself and takes those arrows away on release, and the
/// marker renkliblokekleme. Copies stand at the position they are made at.
eng::Object& buildPlacedBlockTemplate(eng::Scene& s);

}  // namespace stages
