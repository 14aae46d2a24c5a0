/*
 * Turns steering and tap requests into pointer presses at the centres of buttons found by name. A
 * steering press lasts until the direction changes; a tap stays in taps_ until lift releases it,
 * so lift must run between two taps by one finger.
 */
#include "demo/fingers.h"

#include "platform/world/engine.h"
#include "platform/world/input.h"

namespace demo {

namespace {

constexpr int64_t kSteerFinger = 9101;
constexpr int64_t kJumpFinger = 9102;
constexpr int64_t kTapFinger = 9103;

// Indexed by Button's value, so the order must match the enum: Jump is 2, "Zıplaa".
constexpr std::array<std::string_view, 5> kNames = {"Solagit", "Sağagit", "Zıplaa", "Yenidenbaşlatbutonu",
                                                    "Oynabutonu"};

eng::Vec2 centreOf(const eng::Object& o) {
    eng::RectF r = o.screenRect();
    return {r.centerX(), r.centerY()};
}

}  // namespace

void Fingers::forget() {
    held_ = 0;
    buttons_ = {};
    looked_ = {};
}

const eng::Object* Fingers::button(eng::Engine& e, Button b) {
    const size_t k = size_t(b);
    // A failed search is remembered too, and not repeated until forget.
    if (!looked_[k]) {
        looked_[k] = true;
        buttons_[k] = e.scene().find(kNames[k]);
    }
    return buttons_[k].get();
}

void Fingers::lift(eng::Engine& e) {
    for (const auto& t : taps_) e.input().pointerUp(t.first, t.second);
    taps_.clear();
}

void Fingers::steer(eng::Engine& e, int dir) {
    if (dir == held_) return;
    eng::Input& in = e.input();
    if (held_ != 0) {
        const eng::Object* b = button(e, held_ < 0 ? Button::Left : Button::Right);
        in.pointerUp(kSteerFinger, b ? centreOf(*b) : eng::Vec2{});
    }
    // Cleared before the checks below, so a missing or inactive button leaves 0 and the next call
    // tries again.
    held_ = 0;
    if (dir == 0) return;
    const eng::Object* b = button(e, dir < 0 ? Button::Left : Button::Right);
    if (!b || !b->activeInHierarchy()) return;
    in.pointerDown(kSteerFinger, centreOf(*b));
    held_ = dir;
}

void Fingers::pressAgain(eng::Engine& e) {
    // Saved because steer(e, 0) clears held_.
    const int again = held_;
    if (again == 0) return;
    steer(e, 0);
    steer(e, again);
}

void Fingers::tap(eng::Engine& e, Button which) {
    const eng::Object* b = button(e, which);
    if (!b || !b->activeInHierarchy()) return;
    // Jump has its own finger, so it can be down alongside another tap.
    const int64_t finger = which == Button::Jump ? kJumpFinger : kTapFinger;
    for (const auto& t : taps_)
        if (t.first == finger) return;  // that finger is still down
    const eng::Vec2 at = centreOf(*b);
    e.input().pointerDown(finger, at);
    taps_.push_back({finger, at});
}

void Fingers::tapAt(eng::Engine& e, eng::Vec2 at) {
    e.input().pointerDown(kTapFinger, at);
    taps_.push_back({kTapFinger, at});
}

}  // namespace demo
