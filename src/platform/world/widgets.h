#pragma once
// Screen-space widgets on widget objects (Scene::createWidget): text, image (a panel when it has
// no sprite) and button.

#include <functional>
#include <string>

#include "platform/render/canvas.h"
#include "platform/world/object.h"

namespace eng {

class Text : public ComponentOf<Text> {
public:
    std::string text;
    int size = 32;
    Color color{255, 255, 255, 255};
    TextAlign align = TextAlign::Center;
    bool bold = true;
    /// A soft dark shadow behind the letters, for text over the game world.
    bool shadow = false;

    void setText(std::string t) { text = std::move(t); }

protected:
    bool takesPart() const override { return false; }
};

/// A picture stretched over the widget's rectangle; without a sprite, a panel of plain colour.
/// An image catches pointers (a panel over buttons shields them) unless blocksPointer is false.
class Image : public ComponentOf<Image> {
public:
    SpriteRef sprite;
    Color color{255, 255, 255, 255};
    bool blocksPointer = true;
    float angle = 0.0f;

protected:
    bool takesPart() const override { return false; }
};

/// A button: a held press and release, a click (press and release on it), pointer-down and drag.
/// How a button held down is drawn, with everything on it: scaled about its centre and its
/// colours multiplied by shade. The program chooses it (Engine::setPressedLook); by default a
/// pressed button looks as it does at rest.
struct PressedLook {
    float scale = 1.0f;
    float shade = 1.0f;
};

class Button : public ComponentOf<Button> {
public:
    std::function<void()> onPress;        ///< a pointer went down on it
    std::function<void()> onRelease;      ///< that pointer went up, wherever it then is
    std::function<void()> onClick;        ///< released over the button
    std::function<void()> onPointerDown;  ///< a pointer went down on it (after onPress)
    std::function<void()> onDrag;         ///< the pressing pointer moved
    bool interactable = true;
    /// Drawn released even while held: the game says a held button does nothing any more (a
    /// steering button held through a knock-aside), so that the player sees to press it again.
    bool looksReleased = false;

    void setInteractable(bool on) { interactable = on; }
    /// Held by a pointer now.
    bool held() const { return holders_ > 0; }
    /// Drawn pressed: held, answering, and not shown released.
    bool looksPressed() const { return interactable && held() && !looksReleased; }

    // Called by the input dispatch.
    void press();
    void release(bool over);
    void drag();

protected:
    bool takesPart() const override { return false; }

private:
    int holders_ = 0;
};

}  // namespace eng
