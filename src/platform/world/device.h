#pragma once
// What a phone offers beyond the screen, the sound and touch, where the platform has it: a
// vibration, installing the game on the home screen, and keeping the saves when the device runs
// short of storage. The platform sets the hooks it can serve (the browser's page does); where a
// hook is missing the game's asks do nothing, and it shows nothing that needs one.

#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

class Device {
public:
    struct Hooks {
        std::function<bool()> canVibrate;      ///< the device has a vibration
        std::function<void(int)> vibrate;      ///< vibrates for so many milliseconds
        std::function<bool()> installOffered;  ///< the platform offers to install the game now
        std::function<void()> install;         ///< asks the player to install it
        std::function<void()> keepSaves;       ///< asks that the saves be kept under storage pressure
    };
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    bool canVibrate() const { return hooks_.canVibrate && hooks_.vibrate && hooks_.canVibrate(); }
    /// The player's switch, beside the sound's: vibrations are asked for only while it is on.
    bool vibrationOn() const { return vibrationOn_; }
    void setVibrationOn(bool on) { vibrationOn_ = on; }
    /// A vibration of ms milliseconds, if the device has one and the switch is on.
    void vibrate(int ms);

    bool installOffered() const { return hooks_.installOffered && hooks_.install && hooks_.installOffered(); }
    void install();

    /// Asked once, the first time there is something to lose; later asks do nothing.
    void keepSaves();
    bool keepSavesAsked() const { return keepSavesAsked_; }

    /// For the state dump: what the device offers and what was asked of it, the vibrations since
    /// the previous state (their lengths in milliseconds, oldest first, at most the last 64).
    nlohmann::json state();

private:
    Hooks hooks_;
    bool vibrationOn_ = true;
    bool keepSavesAsked_ = false;
    int installs_ = 0;
    std::vector<int> vibrations_;
};

}  // namespace eng
