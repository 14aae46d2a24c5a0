#pragma once
// Cues: the moments of the game that its presentation answers (a sound, a flash, a number that
// flies to the counter). Components emit a cue where the thing happens; sound and effects listen.
// A listener only presents: it never changes what the game does, so a run plays the same with or
// without listeners.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"

namespace eng {

struct Cue {
    std::string_view name;
    float value = 0.0f;  ///< what it is worth (a coin's value, the lives left), or 0
    Vec3 where{};        ///< world position where it happened, when it has one
};

class Cues {
public:
    using Listener = std::function<void(const Cue&)>;

    /// The engine's own cue: a pointer pressed an interactable button.
    static constexpr const char* kTap = "tap";

    /// Listening lasts as long as this handle. A copy starts empty (a copied component listens
    /// only once it subscribes itself).
    class Listening {
    public:
        Listening() = default;
        Listening(const Listening&) {}
        Listening& operator=(const Listening&) {
            stop();
            return *this;
        }
        Listening(Listening&&) noexcept = default;
        Listening& operator=(Listening&& o) noexcept;
        ~Listening() { stop(); }
        void stop();
        explicit operator bool() const { return entry_ != nullptr; }

    private:
        friend class Cues;
        std::shared_ptr<struct CueEntry> entry_;
    };

    /// Listens until the returned handle goes. Listeners run on the main thread, inside emit,
    /// in the order they subscribed.
    [[nodiscard]] Listening listen(Listener listener);
    void emit(std::string_view name, float value = 0.0f, Vec3 where = {});

private:
    std::vector<std::shared_ptr<struct CueEntry>> entries_;
};

struct CueEntry {
    Cues::Listener listener;
    bool live = true;
};

}  // namespace eng
