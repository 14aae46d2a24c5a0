#pragma once
// A plain test player that plays as a person does, beside the demo player and sharing nothing
// with it. It knows only what is on the screen: the pictures inside the camera's view with their
// names and tags, the texts and buttons. It reacts a quarter of a second late (every decision is
// taken from what the screen showed 15 frames before), it holds a button for a duration it
// chooses by feel and misses it by up to a tenth of a second either way (its own seeded
// generator, not the game's), and it plans one jump at a time: the next ledge or block up, onto
// its clearest part, from under it when it can and else from the nearer edge of where it stands.
// It presses the on-screen buttons through the engine's pointer input, as a finger does.

#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/core/types.h"

namespace eng {
class Engine;
}

namespace demo {

/// What a person sees at one moment.
struct Screen {
    /// A picture in the camera's view, as the box it is drawn in (world units).
    struct Thing {
        std::string name, tag;
        float left, right, bottom, top;
        float centre() const { return 0.5f * (left + right); }
    };
    std::vector<Thing> things;
    bool game = false;        ///< the game scene is on screen
    bool ballSeen = false;    ///< the ball is in view
    eng::Vec2 ball{};         ///< its centre
    float ballRadius = 0.0f;  ///< half its picture
    float wallLeft = -3.3f, wallRight = 3.3f;
    std::map<std::string, std::string> texts;   ///< text widgets shown, by name
    std::map<std::string, eng::RectF> buttons;  ///< buttons that take a press, by name (screen pixels)
    bool advert = false;                        ///< an advert covers the screen
};

/// Takes in the screen of an engine, as a person sees it.
Screen lookAt(eng::Engine& engine);

class HumanPlayer {
public:
    /// Reaction time and the error of a hold, in frames of 1/60 s.
    static constexpr int kReaction = 15;
    static constexpr int kHoldError = 6;

    explicit HumanPlayer(uint64_t seed) : random_(seed) {}

    /// Once a frame, before the frame's events: looks at the screen and moves the fingers.
    void tick(eng::Engine& engine);

    /// Runs that ended on the result screen so far.
    int runsLost() const { return runsLost_; }
    /// Lives lost so far, as the lives text showed them.
    int livesLost() const { return livesLost_; }
    /// What it is doing, in one line (for logs and debugging).
    std::string describe() const;

private:
    enum class Step { Settle, Roll, Jump, Fly };

    void play(eng::Engine& e, const Screen& seen);
    bool plan(const Screen& seen);
    void hold(eng::Engine& e, const std::string& button, int frames);
    void tap(eng::Engine& e, const std::string& button, const Screen& now);
    void press(eng::Engine& e, int64_t finger, const std::string& button, bool down);
    int withError(float seconds);
    bool resting(size_t back) const;

    std::mt19937_64 random_;
    std::deque<Screen> history_;  ///< the newest at the back
    std::map<std::string, eng::RectF> buttonsNow_;
    int frame_ = 0;

    // The one jump being made.
    Step step_ = Step::Settle;
    int busyUntil_ = 0;     ///< frame at which the hold under way ends
    std::string holding_;   ///< the steering button held, if any
    int settleFrom_ = 0;    ///< frame at which the ball was last seen moving
    float takeOff_ = 0.0f;  ///< where to jump from
    float landing_ = 0.0f;  ///< where to come down on the target
    float targetTop_ = 0.0f;
    int rolls_ = 0;                                ///< corrections of the run to the take-off point
    std::map<std::pair<int, int>, int> failures_;  ///< jumps at a target (by where it is) that missed
    std::pair<int, int> target_{0, 0};
    float flightFrom_ = 0.0f;    ///< where the jump left from
    float flightAcross_ = 0.0f;  ///< how far across the hold in the air was meant to carry it
    float airSpeed_ = 7.0f;      ///< across per second of hold in the air, as it feels

    int lastLives_ = -1;
    int livesLost_ = 0;
    int runsLost_ = 0;
    bool resultSeen_ = false;
    int tapFinger_ = 0;  ///< finger lifted next frame, 0 for none
    std::string tapped_;
};

}  // namespace demo
