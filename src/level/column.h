#pragma once
// The climbable column of the game scene: the block spawner and the sixteen block templates with
// their forty parts (spikes, bombs, extra lives, coins and gold chests on the blocks).

#include "level/prefabyukle.h"
#include "platform/scene.h"

namespace level {

/// Size of every block, in world units.
inline constexpr float kBlockWidth = 1.2f;
inline constexpr float kBlockHeight = 0.22f;
/// The spawner rides this far above the camera, so new blocks appear just above the top edge of
/// the view (8 above its centre) and scroll in.
inline constexpr float kSpawnerAboveCamera = 9.0f;

/// Builds the column into s and returns the spawner. The spawner object is a child of the main
/// camera, so call this after the camera is made; without a camera it stands still at y = 9.
prefabyükle& buildColumn(eng::Scene& s);

}  // namespace level
