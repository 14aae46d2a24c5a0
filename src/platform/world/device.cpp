/*
 * Passes the game's asks to the platform's hooks and records them for the state dump. Reading
 * state() has an effect: it empties the list of vibrations.
 */
#include "platform/world/device.h"

namespace eng {

namespace {
constexpr size_t kVibrationsKept = 64;
}

void Device::vibrate(int ms) {
    if (!vibrationOn_ || !canVibrate() || ms <= 0) return;
    hooks_.vibrate(ms);
    // The oldest goes first: the 65th vibration since the last state drops the first.
    if (vibrations_.size() == kVibrationsKept) vibrations_.erase(vibrations_.begin());
    vibrations_.push_back(ms);
}

void Device::install() {
    if (!installOffered()) return;
    ++installs_;
    hooks_.install();
}

void Device::keepSaves() {
    if (keepSavesAsked_) return;
    // Set even where the hook is missing.
    keepSavesAsked_ = true;
    if (hooks_.keepSaves) hooks_.keepSaves();
}

nlohmann::json Device::state() {
    nlohmann::json j = {{"canVibrate", canVibrate()}, {"vibrationOn", vibrationOn_},
                        {"vibrations", vibrations_},  {"installOffered", installOffered()},
                        {"installsAsked", installs_}, {"keepSavesAsked", keepSavesAsked_}};
    vibrations_.clear();
    return j;
}

}  // namespace eng
