/*
 * Recording and playback meet in the Event list. The recorder rounds, filters and numbers the
 * incoming events, and the feeder turns them back through toInput and applies them on the same
 * frame numbers. Fingers are stored as small slot numbers, since the system's own ids mean nothing
 * in a replay. Both sides rely on the list being in frame order, which holds as long as the
 * caller's frame number never goes back.
 */
#include "replay/tape.h"

#include <algorithm>
#include <cstring>

#include "run/topkontrolleri.h"

namespace replay {

namespace {

/// The finger ids a replay plays with (any that no real pointer uses will do).
constexpr int64_t kFingerBase = 7000;

// The recorded event stores this index and toInput reads the same table, so reordering kKeys would
// change what saved replays press.
int keyIndex(const std::string& key) {
    for (uint8_t i = 0; i < kKeyCount; ++i)
        if (key == kKeys[i]) return i;
    return -1;
}

}  // namespace

void Recorder::begin() {
    events_.clear();
    held_.fill(false);
    ids_.fill(0);
    // Stands for "no position yet". With 0 here, a first mouse move to (0, 0) would look like a
    // repeat and be dropped.
    lastX_.fill(INT32_MIN);
    lastY_.fill(INT32_MIN);
}

// A finger keeps its slot while held, and a repeated Down for the same id finds that slot again. A
// Move or Up from a finger that has none gives -1.
int Recorder::slotFor(int64_t id, bool down) {
    if (id == eng::Input::kMouse) return 0;
    for (size_t i = 1; i < kMaxPointers; ++i)
        if (held_[i] && ids_[i] == id) return int(i);
    if (!down) return -1;
    // The lowest free slot is taken: ids 41 and 57 get 1 and 2, and once 41 lifts, a new id 63
    // gets 1.
    for (size_t i = 1; i < kMaxPointers; ++i)
        if (!held_[i]) {
            held_[i] = true;
            ids_[i] = id;
            return int(i);
        }
    return -1;
}

void Recorder::take(eng::InputEvent& e, bool reachesGame, const eng::Input& input, uint32_t frame) {
    using K = eng::InputEvent::Kind;
    // Done in place and before the early returns, so the caller's event is rounded even when
    // nothing is recorded.
    if (e.kind == K::Down || e.kind == K::Move || e.kind == K::Up) {
        e.at = {fromUnits(toUnits(e.at.x)), fromUnits(toUnits(e.at.y))};
    }
    if (!reachesGame) return;
    Event out;
    out.frame = frame;
    switch (e.kind) {
        case K::Down:
        case K::Move:
        case K::Up: {
            if (e.kind == K::Move && !input.moveMatters(e.id)) return;
            const int slot = slotFor(e.id, e.kind == K::Down);
            // More fingers at once than a replay tells apart: the game gets it, the replay cannot.
            if (slot < 0) return;
            out.kind = e.kind == K::Down ? Event::Kind::Down : e.kind == K::Move ? Event::Kind::Move : Event::Kind::Up;
            out.pointer = uint8_t(slot);
            out.x = toUnits(e.at.x);
            out.y = toUnits(e.at.y);
            // Only a Move can be a repeat, judged against the last recorded position of its slot.
            // Down and Up are kept even when the pointer has not moved.
            if (e.kind == K::Move && out.x == lastX_[size_t(slot)] && out.y == lastY_[size_t(slot)]) return;
            lastX_[size_t(slot)] = out.x;
            lastY_[size_t(slot)] = out.y;
            // Freed only after the Up has used the slot. The mouse owns slot 0 for good and is
            // never marked held.
            if (e.kind == K::Up && slot > 0) held_[size_t(slot)] = false;
            break;
        }
        case K::Key: {
            const int k = keyIndex(e.key);
            if (k < 0) return;  // no key the game binds
            out.kind = Event::Kind::Key;
            out.key = uint8_t(k);
            out.down = e.down;
            break;
        }
        case K::ReleaseAll:
            out.kind = Event::Kind::ReleaseAll;
            // Fingers still on the glass lose their slots, so their later Move and Up are not
            // recorded until a new Down.
            held_.fill(false);
            break;
    }
    events_.push_back(out);
}

// Leaves the slots alone: a finger held across the revive keeps its number.
void Recorder::revive(uint32_t frame) {
    Event e;
    e.frame = frame;
    e.kind = Event::Kind::Revive;
    events_.push_back(e);
}

std::vector<Event> Recorder::eventsBefore(uint32_t frame) const {
    std::vector<Event> out;
    for (const Event& e : events_)
        if (e.frame < frame) out.push_back(e);
    return out;
}

eng::InputEvent toInput(const Event& e) {
    eng::InputEvent in;
    // Slot 3 becomes finger id 7003, so each slot stays a distinct finger during playback.
    const int64_t id = e.pointer == 0 ? eng::Input::kMouse : kFingerBase + e.pointer;
    switch (e.kind) {
        case Event::Kind::Down: in = {eng::InputEvent::Kind::Down, id, {fromUnits(e.x), fromUnits(e.y)}, {}, true}; break;
        case Event::Kind::Move: in = {eng::InputEvent::Kind::Move, id, {fromUnits(e.x), fromUnits(e.y)}, {}, false}; break;
        case Event::Kind::Up: in = {eng::InputEvent::Kind::Up, id, {fromUnits(e.x), fromUnits(e.y)}, {}, false}; break;
        // The key index must be below kKeyCount, as the recorder's are; it is not checked here.
        case Event::Kind::Key: in = {eng::InputEvent::Kind::Key, 0, {}, kKeys[e.key], e.down}; break;
        case Event::Kind::ReleaseAll:
        case Event::Kind::Revive: in.kind = eng::InputEvent::Kind::ReleaseAll; break;
    }
    return in;
}

// Call it with rising frame numbers, and leave the event list unchanged meanwhile. With events at
// 5, 5 and 6, feed(5) applies two; if feed(7) comes next, the one at 6 is passed over.
void Feeder::feed(eng::Input& input, uint32_t frame, const std::function<void()>& revive) {
    while (next_ < events_->size() && (*events_)[next_].frame <= frame) {
        const Event& e = (*events_)[next_++];
        if (e.frame < frame) continue;  // a frame that was skipped cannot be played any more
        if (e.kind == Event::Kind::Revive) {
            if (revive) revive();
        } else {
            input.apply(toInput(e));
        }
    }
}

// The callback comes last, so it sees this frame already counted and the height updated. If the
// ball is gone, frames still count and the highest point stays.
void RunClock::frameUpdate() {
    ++frames;
    if (eng::Object* b = ball.get()) highest = std::max(highest, b->position().y + Topkontrolleri::kYükseltiFarkı);
    if (onFrame) onFrame(*this);
}

}  // namespace replay
