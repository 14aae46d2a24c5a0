#pragma once
// A run pauses when the app goes to the background or loses focus (a phone's page hidden, another
// window taking the keys): the pause panel shows, and the run stays paused on return until the
// player carries on.

#include <cstdint>

#include "platform/world/object.h"
#include "screens/durdurma.h"

class PauseInBackground : public eng::ComponentOf<PauseInBackground> {
public:
    eng::Ref<durdurmaekranıscripti> pause;  ///< the pause screen, whose toggle pauses
    eng::ObjectRef resultScreen;            ///< the result screen: a run over is not paused

    void startUp() override;
    /// Every frame, also while paused or under an advert: pauses a running run once after each
    /// time the app has gone to the background.
    void frameUpdate() override;

private:
    uint64_t seen_ = 0;  // the engine's count of backgrounds, as last seen
};
