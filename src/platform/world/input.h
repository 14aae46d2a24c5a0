#pragma once
// One pointer model for touch and mouse. Every finger is tracked on its own, so a held button
// stays held while another finger taps; a held button gets its release when its own pointer goes
// up, wherever it then is.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/types.h"
#include "platform/world/object.h"

namespace eng {

class Engine;
class Button;

/// Draws over the game and may hold its input (an advert on screen).
class Overlay {
public:
    virtual ~Overlay() = default;
    virtual bool holdsInput() const = 0;
    /// Covers the screen as another app would (a full-screen advert on a phone): while it does,
    /// the game stands still, its scene and its main-thread queue included.
    virtual bool pausesApp() const { return false; }
    virtual void tick(float realDt) { (void)realDt; }
    virtual void pointerDown(Vec2 logical) { (void)logical; }
    virtual void pointerUp(Vec2 logical) { (void)logical; }
    /// A key while it holds the input (the key names of Input::keyEvent); the game gets none.
    virtual void keyEvent(const std::string& key, bool down) {
        (void)key;
        (void)down;
    }
    virtual void draw(class Canvas& canvas) = 0;
};

class Input {
public:
    static constexpr int64_t kMouse = -1;

    explicit Input(Engine& engine) : engine_(engine) {}

    void pointerDown(int64_t id, Vec2 logical);
    void pointerMove(int64_t id, Vec2 logical);
    void pointerUp(int64_t id, Vec2 logical);
    /// Focus lost or the app sent to the background: every held button gets its release.
    void releaseAll();
    /// A new scene: pointers stay where they are but hold no button of the old one.
    void sceneChanged();

    /// The primary pointer (the mouse, or the first finger) is held down.
    bool primaryHeld() const;
    Vec2 primaryPosition() const { return primaryPos_; }

    /// The topmost active widget under the point that catches pointers, if it is an
    /// interactable button (or inside one).
    Button* buttonAt(Vec2 logical) const;

    /// Key bindings: a key holds or clicks the button of that object name.
    void keyEvent(const std::string& key, bool down);

private:
    struct Pointer {
        int64_t id;
        Vec2 pos;
        Ref<Button> button;
        bool toOverlay = false;
    };
    Pointer* find(int64_t id);
    Overlay* inputOverlay() const;

    Engine& engine_;
    std::vector<Pointer> pointers_;
    int64_t primaryId_ = 0;
    bool primaryDown_ = false;
    Vec2 primaryPos_{};
    std::vector<std::pair<std::string, Ref<Button>>> heldKeys_;
};

}  // namespace eng
