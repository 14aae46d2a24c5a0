#pragma once
// A run's events on their way in and out: the recorder turns the engine's input events into a
// replay's events as they reach the game, the feeder hands them back to an engine's input frame by
// frame, and the run clock counts the frames the run's scene has run.

#include <array>
#include <cstdint>
#include <functional>

#include "platform/world/components.h"
#include "platform/world/input.h"
#include "replay/format.h"

namespace replay {

/// Writes down what reaches the game. Positions are rounded to the file's unit before the game
/// sees them, so the run and its replay get the very same numbers; a pointer's move is kept only
/// when it can change the game (Input::moveMatters); events that go to an advert on screen are not
/// the run's.
class Recorder {
public:
    /// Starts afresh: no events, no pointers.
    void begin();
    /// An event on its way to the game, before `frame` (the frames done); may round its position.
    void take(eng::InputEvent& e, bool reachesGame, const eng::Input& input, uint32_t frame);
    /// The rewarded video gave the run back, before `frame`.
    void revive(uint32_t frame);
    const std::vector<Event>& events() const { return events_; }
    /// Events before `frame` (those of later frames are not the run's yet).
    std::vector<Event> eventsBefore(uint32_t frame) const;

private:
    /// The pointer's number in the file: 0 the mouse, 1.. the fingers held now.
    int slotFor(int64_t id, bool down);
    std::vector<Event> events_;
    std::array<int64_t, kMaxPointers> ids_{};
    std::array<bool, kMaxPointers> held_{};
    std::array<int32_t, kMaxPointers> lastX_{}, lastY_{};
};

/// The engine event of a replay's event (a finger's number is its own id, the mouse the mouse's).
eng::InputEvent toInput(const Event& e);

/// Hands a replay's events to an engine's input past its tap, frame by frame.
class Feeder {
public:
    explicit Feeder(const std::vector<Event>* events) : events_(events) {}
    /// The events of `frame` (the frames done), in their order; revive() for a revive.
    void feed(eng::Input& input, uint32_t frame, const std::function<void()>& revive);
    bool done() const { return next_ >= events_->size(); }

private:
    const std::vector<Event>* events_;
    size_t next_ = 0;
};

/// On the game scene, made last so that its frame comes after every other: counts the run's
/// frames (only those the scene ran: an advert over the app stops them) and the highest point.
class RunClock : public eng::ComponentOf<RunClock> {
public:
    std::function<void(RunClock&)> onFrame;  ///< after each frame's count
    uint32_t frames = 0;
    float highest = 0.0f;  ///< metres
    eng::ObjectRef ball;

    void frameUpdate() override;
};

}  // namespace replay
