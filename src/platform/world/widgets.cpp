/*
 * Keeps a button's count of holding pointers and runs its callbacks.
 */
#include "platform/world/widgets.h"

#include "platform/world/engine.h"

namespace eng {

void Button::press() {
    ++holders_;
    // A button that is not interactable loses only this cue and its click.
    if (interactable && isActive()) engine().cues().emit(Cues::kTap, 0.0f, object().position());
    if (onPress) onPress();
    if (onPointerDown) onPointerDown();
}

void Button::release(bool over) {
    if (holders_ > 0) --holders_;
    if (onRelease) onRelease();
    if (over && interactable && onClick) onClick();
}

void Button::drag() {
    if (onDrag) onDrag();
}

}  // namespace eng
