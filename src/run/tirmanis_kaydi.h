#pragma once
// A run's records beside the ball controller: the highest point the run has reached and the coins
// it has earned, kept in the store as they change (with the highest point any run has reached),
// and shown on the result screen beside the run's height and the best.

#include <cstdint>

#include "platform/object.h"
#include "platform/widgets.h"

class Topkontrolleri;

class tırmanışkaydı : public eng::ComponentOf<tırmanışkaydı> {
public:
    eng::Ref<Topkontrolleri> top;       ///< the ball's controller, whose height and coins it follows
    eng::ObjectRef ölümsonrasıekran;    ///< the result screen
    eng::Ref<eng::Text> koşutepesiyaz;  ///< the run's highest point on it, metres, truncated
    eng::Ref<eng::Text> koşualtınıyaz;  ///< the run's coins on it, followed by "$"

    /// The run starts at its height with no coins earned.
    void startUp() override;
    /// After the controller's frame: the records follow its height and coins; the result screen,
    /// while shown, shows them.
    void frameUpdate() override;

private:
    float tepe_ = 0.0f;            // the run's highest height
    int32_t başlangıçaltını_ = 0;  // the balance when the run started
    int32_t kazanılan_ = 0;        // coins earned since
};
