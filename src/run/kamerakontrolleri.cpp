#include "run/kamerakontrolleri.h"

void Kamerakontrolleri::frameUpdate() {
    if (!topkonumu) return;
    const float y = topkonumu->position().y;
    if (y < kFollowFloor) return;
    // No offset, no smoothing: the spawner and the block drop read this height.
    const eng::Vec3 p = object().position();
    object().setPosition({p.x, y, p.z});
}
