#pragma once
// The game camera climbs and falls with the ball, exactly, once the ball is high enough.

#include "platform/world/object.h"

class Kamerakontrolleri : public eng::ComponentOf<Kamerakontrolleri> {
public:
    /// Below this ball height the ball is near the floor and the camera stays where it is.
    static constexpr float kTakipAltSınırı = -14.5f;

    /// The followed object: the ball. Scene.
    eng::ObjectRef topkonumu;

    /// Every frame: takes the ball's y while it is at least -14.5; x and z never change.
    void frameUpdate() override;
};
