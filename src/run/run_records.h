#pragma once
// A run's records beside the ball controller: the highest point the run has reached and the coins
// it has earned, kept in the store as they change (with the highest point any run has reached),
// and shown on the result screen beside the run's height and the best.

#include <cstdint>

#include "platform/world/object.h"
#include "platform/world/widgets.h"

class Topkontrolleri;

class RunRecords : public eng::ComponentOf<RunRecords> {
public:
    eng::Ref<Topkontrolleri> controller;  ///< the ball's controller, whose height and coins it follows
    eng::ObjectRef resultScreen;          ///< the result screen
    eng::Ref<eng::Text> highestText;      ///< the run's highest point on it, metres, truncated
    eng::Ref<eng::Text> coinsText;        ///< the run's coins on it, followed by "$"

    /// The run starts at its height with no coins earned.
    void startUp() override;
    /// After the controller's frame: the records follow its height and coins; the result screen,
    /// while shown, shows them.
    void frameUpdate() override;

private:
    float highest_ = 0.0f;      // the run's highest height
    int32_t startBalance_ = 0;  // the balance when the run started
    int32_t earned_ = 0;        // coins earned since
};
