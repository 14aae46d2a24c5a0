#pragma once
// The demo player's fingers: one steers (held on the left or right button), one taps jump, one
// taps the rest. They press the on-screen buttons through the engine's pointer input, the same
// path a finger on the screen takes.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/types.h"
#include "platform/world/object.h"

namespace eng {
class Engine;
}

namespace demo {

/// The buttons the demo player presses.
enum class Button { Left, Right, Jump, Restart, Play };

class Fingers {
public:
    /// A new scene: its buttons are new.
    void forget();
    /// Lifts the fingers that tapped last frame.
    void lift(eng::Engine& e);
    /// Holds the left (-1) or right (1) button, or neither (0).
    void steer(eng::Engine& e, int dir);
    /// The steering held: -1 left, 1 right, 0 none.
    int held() const { return held_; }
    /// Lifts the steering finger and presses again (a knock-aside moves the ball at once and
    /// leaves the held button pushing nothing).
    void pressAgain(eng::Engine& e);
    /// Taps a button if it is on screen and its finger is free.
    void tap(eng::Engine& e, Button b);
    /// Taps a point of the screen.
    void tapAt(eng::Engine& e, eng::Vec2 at);

private:
    const eng::Object* button(eng::Engine& e, Button b);

    int held_ = 0;
    std::vector<std::pair<int64_t, eng::Vec2>> taps_;  ///< fingers to lift next frame
    std::array<eng::ObjectRef, 5> buttons_{};
    std::array<bool, 5> looked_{};
};

}  // namespace demo
