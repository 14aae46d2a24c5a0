#pragma once
// The menu's record of the highest climb, beside the best height: the highest point any run has
// reached, in whole metres.

#include "platform/world/object.h"
#include "platform/world/widgets.h"

class ClimbRecord : public eng::ComponentOf<ClimbRecord> {
public:
    eng::Ref<eng::Text> text;  ///< shows the highest climb ("enyüksektırmanışyazmenüye")

    /// Once before the first frame: the highest climb (at least the best height), truncated toward
    /// zero, without a unit.
    void startUp() override;
};
