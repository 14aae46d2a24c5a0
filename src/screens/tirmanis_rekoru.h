#pragma once
// The menu's record of the highest climb, beside the best height: the highest point any run has
// reached, in whole metres.

#include "platform/object.h"
#include "platform/widgets.h"

class tırmanışrekoru : public eng::ComponentOf<tırmanışrekoru> {
public:
    eng::Ref<eng::Text> enyüksektırmanışyazmenüye;  ///< shows the highest climb

    /// Once before the first frame: the highest climb (at least the best height), truncated toward
    /// zero, without a unit.
    void startUp() override;
};
