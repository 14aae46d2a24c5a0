/*
 * Turns pointer and key events into presses, drags and releases of on-screen buttons. Each public
 * event call wraps its arguments in an event, offers it to the tap and, if let through, hands it
 * to apply, which picks the private handler. A press ties its pointer to an overlay, to one button
 * or to nothing, and later moves and the release follow that tie. Keys reach the same buttons
 * through the engine's bindings.
 */
#include "platform/world/input.h"

#include <algorithm>

#include "platform/world/engine.h"
#include "platform/world/widgets.h"

namespace eng {

Input::Pointer* Input::find(int64_t id) {
    for (auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

const Input::Pointer* Input::find(int64_t id) const {
    for (const auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

bool Input::tapped(InputEvent& e) {
    if (!tap_) return true;
    bool reaches = true;
    // Presses and keys go by the overlay of this moment, moves and ups by where their pointer's
    // press went. An untracked pointer, such as a hovering mouse, counts as not reaching the game.
    switch (e.kind) {
        case InputEvent::Kind::Down:
        case InputEvent::Kind::Key: reaches = inputOverlay() == nullptr; break;
        case InputEvent::Kind::Move:
        case InputEvent::Kind::Up: {
            const Pointer* p = find(e.id);
            reaches = p != nullptr && !p->toOverlay;
            break;
        }
        case InputEvent::Kind::ReleaseAll: break;
    }
    return tap_->take(e, reaches);
}

bool Input::moveMatters(int64_t id) const {
    const Pointer* p = find(id);
    if (!p || p->toOverlay) return false;
    if (primaryDown_ && id == primaryId_) return true;
    const Button* b = p->button.get();
    return b != nullptr && bool(b->onDrag);
}

void Input::apply(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::Down: down(e.id, e.at); break;
        case InputEvent::Kind::Move: moved(e.id, e.at); break;
        case InputEvent::Kind::Up: up(e.id, e.at); break;
        case InputEvent::Kind::Key: key(e.key, e.down); break;
        case InputEvent::Kind::ReleaseAll: released(); break;
    }
}

void Input::pointerDown(int64_t id, Vec2 logical) {
    InputEvent e{InputEvent::Kind::Down, id, logical, {}, true};
    if (tapped(e)) apply(e);
}

void Input::pointerMove(int64_t id, Vec2 logical) {
    InputEvent e{InputEvent::Kind::Move, id, logical, {}, false};
    if (tapped(e)) apply(e);
}

void Input::pointerUp(int64_t id, Vec2 logical) {
    InputEvent e{InputEvent::Kind::Up, id, logical, {}, false};
    if (tapped(e)) apply(e);
}

void Input::releaseAll() {
    InputEvent e{InputEvent::Kind::ReleaseAll, 0, {}, {}, false};
    if (tapped(e)) apply(e);
}

void Input::keyEvent(const std::string& name, bool isDown) {
    InputEvent e{InputEvent::Kind::Key, 0, {}, name, isDown};
    if (tapped(e)) apply(e);
}

Overlay* Input::inputOverlay() const {
    for (Overlay* o : engine_.overlays())
        if (o->holdsInput()) return o;
    return nullptr;
}

void Input::down(int64_t id, Vec2 logical) {
    if (find(id)) up(id, logical);  // a lost up: end the old press first
    // The first press while no primary is down becomes primary. With fingers 1 and 2 down, lifting
    // 1 does not promote 2; the next new press takes the role.
    if (!primaryDown_) {
        primaryDown_ = true;
        primaryId_ = id;
    }
    if (id == primaryId_) primaryPos_ = logical;
    pointers_.push_back({id, logical, {}, false});
    if (Overlay* o = inputOverlay()) {
        pointers_.back().toOverlay = true;
        o->pointerDown(logical);
        return;
    }
    if (Button* b = buttonAt(logical)) {
        pointers_.back().button = b;
        b->press();
    }
}

void Input::moved(int64_t id, Vec2 logical) {
    if (id == primaryId_ && primaryDown_) primaryPos_ = logical;
    Pointer* p = find(id);
    if (!p) {
        // A hovering mouse moves the primary position, but not while another pointer holds that
        // role.
        if (id == kMouse) primaryPos_ = primaryDown_ ? primaryPos_ : logical;
        return;
    }
    p->pos = logical;
    if (Button* b = p->button.get()) b->drag();
}

void Input::up(int64_t id, Vec2 logical) {
    auto it = std::find_if(pointers_.begin(), pointers_.end(), [id](const Pointer& p) { return p.id == id; });
    if (it == pointers_.end()) return;
    // The pointer is copied and erased before any callback, so a release handler that calls back
    // into this class no longer finds it held.
    Pointer p = *it;
    pointers_.erase(it);
    if (id == primaryId_) {
        primaryPos_ = logical;
        primaryDown_ = false;
    }
    if (p.toOverlay) {
        // The up goes to whichever overlay holds input now. If none does, it is dropped, so a
        // finger that pressed an overlay cannot click a button after it closes.
        if (Overlay* o = inputOverlay()) o->pointerUp(logical);
        return;
    }
    // The flag is true only when the finger lifts over the button it pressed; sliding off gives
    // false.
    if (Button* b = p.button.get()) b->release(buttonAt(logical) == b);
}

void Input::released() {
    ++releases_;
    // Both lists are emptied before their handlers run. Later ups of these fingers then find no
    // pointer and are ignored.
    auto held = std::move(pointers_);
    pointers_.clear();
    primaryDown_ = false;
    for (auto& p : held)
        if (Button* b = p.button.get()) b->release(false);
    auto keys = std::move(heldKeys_);
    heldKeys_.clear();
    for (auto& [key, ref] : keys)
        if (Button* b = ref.get()) b->release(false);
}

void Input::sceneChanged() {
    // Pointers stay tracked so that their ups are still recognised; held keys are forgotten
    // without a release call.
    for (auto& p : pointers_) p.button = Ref<Button>();
    heldKeys_.clear();
}

bool Input::primaryHeld() const { return primaryDown_; }

namespace {

// The topmost active widget under the point that catches pointers, in drawing order.
void hitTest(const Object& o, Vec2 p, const Object*& hit) {
    if (!o.activeSelf()) return;
    if (o.isWidget()) {
        RectF r = o.screenRect();
        if (r.contains(p.x, p.y)) {
            auto* img = o.getComponent<Image>();
            // There is no early return: a later match overwrites an earlier one. Children are
            // tested even where they stick out of the parent's rectangle.
            if ((img && img->blocksPointer) || o.getComponent<Button>()) hit = &o;
        }
    }
    for (const auto& c : o.children()) hitTest(*c, p, hit);
}

}  // namespace

Button* Input::buttonAt(Vec2 logical) const {
    if (!engine_.hasScene()) return nullptr;
    const Object* hit = nullptr;
    for (const Object* r : const_cast<Engine&>(engine_).scene().widgetRoots()) hitTest(*r, logical, hit);
    // Climbs from the hit to the nearest button, so an image inside a button presses it. A
    // disabled button ends the search with null instead of passing the press to what lies beneath.
    for (const Object* o = hit; o; o = o->parent()) {
        if (auto* b = o->getComponent<Button>()) {
            if (!b->interactable || !o->activeInHierarchy()) return nullptr;
            return b;
        }
    }
    return nullptr;
}

void Input::key(const std::string& key, bool down) {
    if (Overlay* o = inputOverlay()) {
        o->keyEvent(key, down);
        return;
    }
    if (!engine_.hasScene()) return;
    for (const KeyBinding& k : engine_.keyBindings()) {
        if (k.key != key) continue;
        if (!down) {
            // Matches by key alone and erases each entry it releases, so a second binding of the
            // same key finds nothing left.
            for (auto it = heldKeys_.begin(); it != heldKeys_.end();) {
                if (it->first == key) {
                    if (Button* b = it->second.get()) b->release(false);
                    it = heldKeys_.erase(it);
                } else {
                    ++it;
                }
            }
            continue;
        }
        Object* o = const_cast<Engine&>(engine_).scene().findWidget(k.buttonName);
        auto* b = o ? o->getComponent<Button>() : nullptr;
        if (!b || !b->interactable || !o->activeInHierarchy()) continue;
        // A key is a finger on the button: a panel over the button shields it from the key too.
        RectF r = o->screenRect();
        if (buttonAt({r.centerX(), r.centerY()}) != b) continue;
        b->press();
        if (k.hold)
            heldKeys_.push_back({key, Ref<Button>(b)});
        else
            b->release(true);
    }
}

}  // namespace eng
