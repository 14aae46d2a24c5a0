#include "run/kamerakontrolleri.h"

#include "platform/world/components.h"

void Kamerakontrolleri::frameUpdate() {
    // The view is drawn at the camera's own height unless it follows the ball this frame.
    eng::Camera* cam = object().getComponent<eng::Camera>();
    if (cam) cam->drawnWith = nullptr;
    if (!topkonumu) return;
    const float y = topkonumu->position().y;
    if (y < kFollowFloor) return;
    // No offset, no smoothing: the spawner and the block drop read this height.
    const eng::Vec3 p = object().position();
    object().setPosition({p.x, y, p.z});
    // Then the view is drawn where the ball is drawn, between its steps.
    if (cam) cam->drawnWith = topkonumu;
}
