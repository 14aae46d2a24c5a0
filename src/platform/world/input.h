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

/// One event on its way to the game, as the Input receives it.
struct InputEvent {
    enum class Kind : uint8_t { Down, Move, Up, Key, ReleaseAll };
    Kind kind = Kind::Down;
    int64_t id = 0;   ///< the pointer (Down, Move, Up)
    Vec2 at{};        ///< logical pixels (Down, Move, Up)
    std::string key;  ///< Key: "left", "right", "up", "space", "escape"
    bool down = false;
};

/// Sees every event before the game does (a replay's recorder, or its player keeping a watcher's
/// fingers out of a replay). It may change the event (its position) or hold it back.
class InputTap {
public:
    virtual ~InputTap() = default;
    /// reachesGame: the event would reach the game's widgets rather than an overlay that holds
    /// the input (an advert). False keeps the event from the game.
    virtual bool take(InputEvent& event, bool reachesGame) = 0;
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
    /// How many times everything was let go so (a replay's own such events too): a game that
    /// pauses when the app goes to the background looks for a change.
    uint64_t releases() const { return releases_; }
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

    /// Every event above goes to the tap first (nullptr: none).
    void setTap(InputTap* tap) { tap_ = tap; }
    InputTap* tap() const { return tap_; }
    /// Delivers an event past the tap, exactly as the calls above do (a replay's own events).
    void apply(const InputEvent& event);
    /// The pointer holds a button whose drag handler does something, or it is the primary pointer
    /// held down: a move of it can change the game.
    bool moveMatters(int64_t id) const;

private:
    struct Pointer {
        int64_t id;
        Vec2 pos;
        Ref<Button> button;
        bool toOverlay = false;
    };
    Pointer* find(int64_t id);
    const Pointer* find(int64_t id) const;
    Overlay* inputOverlay() const;
    /// Hands the event to the tap; false when it is held back.
    bool tapped(InputEvent& event);
    void down(int64_t id, Vec2 logical);
    void moved(int64_t id, Vec2 logical);
    void up(int64_t id, Vec2 logical);
    void released();
    void key(const std::string& key, bool down);

    Engine& engine_;
    std::vector<Pointer> pointers_;
    int64_t primaryId_ = 0;
    bool primaryDown_ = false;
    Vec2 primaryPos_{};
    std::vector<std::pair<std::string, Ref<Button>>> heldKeys_;
    InputTap* tap_ = nullptr;
    uint64_t releases_ = 0;
};

}  // namespace eng
