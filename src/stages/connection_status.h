#pragma once
// The connection check's answer to the player: a spinner and "Checking your connection…" while a
// probe is under way, the message line once none is.

#include <array>
#include <vector>

#include "platform/core/cues.h"
#include "platform/world/components.h"
#include "platform/world/object.h"
#include "platform/world/scene.h"
#include "platform/world/widgets.h"

namespace feedback {

class ConnectionStatus : public eng::ComponentOf<ConnectionStatus> {
public:
    static constexpr const char* kChecking = "Checking your connection…";
    static constexpr float kSpinDegreesPerSecond = 300.0f;

    eng::ObjectRef mesaj;               ///< the screen's message line, shown while no probe is under way
    eng::ObjectRef kontroldurumu;       ///< the spinner and kChecking, shown while one is
    eng::Ref<eng::Image> spinnerImage;  ///< the spinner

    void frameUpdate() override;
};

/// Builds the status over the message line mesaj (a child of its card): the text in the line's
/// place, the spinner around the screen's icon.
ConnectionStatus& forConnection(eng::Scene& s, eng::Object& mesaj, eng::Object& icon);

}  // namespace feedback
