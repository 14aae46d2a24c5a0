#pragma once
// The game scene's answers to the player: a hit flashes the screen's edge red, shakes the view and
// pops the heart; a coin or chest flies to the counter as "+N"; an extra life pulses the heart; a
// landing squashes the ball; the top of the column is celebrated, once a run; a steering button
// held through a knock-aside, which pushes no more, is drawn released; a hit and a chest vibrate
// the phone; the first coin asks that the saves be kept.

#include <array>
#include <vector>

#include "platform/core/cues.h"
#include "platform/world/components.h"
#include "platform/world/object.h"
#include "platform/world/scene.h"
#include "platform/world/widgets.h"

class Topkontrolleri;
class prefabyükle;

namespace feedback {

class RunEffects : public eng::ComponentOf<RunEffects> {
public:
    /// What is shown for how long, in seconds of game time.
    static constexpr float kFlashSeconds = 0.45f;
    static constexpr float kShakeSeconds = 0.3f;
    static constexpr float kShakePixels = 10.0f;
    static constexpr float kHeartPopSeconds = 0.35f;
    static constexpr float kHeartPulseSeconds = 0.7f;
    static constexpr float kSquashSeconds = 0.16f;
    static constexpr float kFlySeconds = 0.8f;
    static constexpr float kTopSeconds = 5.0f;
    /// A hit shakes the phone too, a chest gives a short buzz, where the device can and the
    /// player's switch is on.
    static constexpr int kHitVibrationMs = 160;
    static constexpr int kChestVibrationMs = 60;

    // --- wired by the scene author ---
    eng::Ref<Topkontrolleri> top;                    ///< the ball's controller: its jump flag and height
    eng::Ref<eng::SpriteRenderer> topResmi;          ///< the ball's picture, squashed on landing
    eng::Ref<eng::Camera> kamera;                    ///< shaken (drawing only); converts a pickup's place
    eng::Ref<prefabyükle> blockMaker;                ///< the spawner: where the last block of the column is
    eng::ObjectRef kalp;                             ///< the heart of the lives display
    eng::ObjectRef coinCounter;                      ///< the coin counter's icon, where "+N" flies to
    eng::ObjectRef edgeGlow;                         ///< the red edge of the screen
    std::vector<eng::Ref<eng::Text>> floatingTexts;  ///< the "+N" texts, used in turn
    eng::ObjectRef topCelebration;                   ///< the celebration at the top: confetti and the banner
    eng::ObjectRef topBanner;                        ///< its banner
    std::vector<eng::ObjectRef> konfeti;
    std::array<eng::Ref<eng::Button>, 2> steering;  ///< the steering buttons, left and right

    void startUp() override;
    void frameUpdate() override;

    bool topCelebrated() const { return reachedTop_; }

private:
    struct Flight {
        float left = 0.0f;  // seconds; 0: the text is free
        eng::Vec2 from{}, to{};
    };

    void onCue(const eng::Cue& cue);
    void fly(float value, eng::Vec3 where);
    void checkTop();
    void animateHit(float dt);
    void animateHeart(float dt);
    void animateSquash(float dt);
    void animateFlights(float dt);
    void animateTop(float dt);
    void showSteering();

    eng::Cues::Listening listening_;
    float flash_ = 0.0f, shake_ = 0.0f, pop_ = 0.0f, pulse_ = 0.0f, squash_ = 0.0f, squashDepth_ = 0.0f;
    float fallSpeed_ = 0.0f;  // the ball's downward speed at the last frame, for the next landing
    float topTime_ = -1.0f;   // seconds since the top was reached; below 0: not yet
    bool reachedTop_ = false;
    eng::RectF heartRect_{};
    std::vector<Flight> flights_;
    size_t nextFlight_ = 0;
    uint32_t shakeSeed_ = 0;
};

/// What the game scene hands its effects.
struct RunParts {
    Topkontrolleri& controller;
    eng::Object& ball;
    eng::Object& camera;
    prefabyükle& spawner;
};

/// Builds the run's effects into s: call it after the HUD (the heart "canresmi" and the counter
/// "altınresmi") and the steering buttons ("Solagit", "Sağagit"), before the pause panel, so the
/// effects draw over the HUD and under the panels.
RunEffects& forRun(eng::Scene& s, const RunParts& parts);

}  // namespace feedback
