#pragma once
// The menu's part in making the game a phone's own: an Install button shown while the platform
// offers to put the game on the home screen, and, once there is progress to lose, the ask that the
// device keep the saves when it runs short of storage.

#include "platform/world/object.h"

class InstallOffer : public eng::ComponentOf<InstallOffer> {
public:
    eng::ObjectRef button;  ///< the Install button "Kurbutonu", shown while an install is offered

    /// Asks that the saves be kept if any coins, height or skin are saved.
    void startUp() override;
    /// The Install button shows while the offer stands.
    void frameUpdate() override;

    /// The Install button: the platform asks the player.
    void Kurbutonu();
};
