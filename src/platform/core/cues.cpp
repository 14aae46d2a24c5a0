#include "platform/core/cues.h"

#include <algorithm>

namespace eng {

Cues::Listening& Cues::Listening::operator=(Listening&& o) noexcept {
    if (this != &o) {
        stop();
        entry_ = std::move(o.entry_);
    }
    return *this;
}

void Cues::Listening::stop() {
    if (entry_) entry_->live = false;
    entry_.reset();
}

Cues::Listening Cues::listen(Listener listener) {
    std::erase_if(entries_, [](const auto& e) { return !e->live; });
    Listening l;
    l.entry_ = std::make_shared<CueEntry>(CueEntry{std::move(listener), true});
    entries_.push_back(l.entry_);
    return l;
}

void Cues::emit(std::string_view name, float value, Vec3 where) {
    const Cue cue{name, value, where};
    // A listener may subscribe or stop listening while the cue goes round: walk a snapshot.
    const auto snapshot = entries_;
    for (const auto& e : snapshot)
        if (e->live && e->listener) e->listener(cue);
}

}  // namespace eng
