#pragma once
// How a simulated SDK raises its events: never from inside the call that caused them, and never
// on the game's own turn, as real SDKs do. On the desktop every raise runs on a thread of its own;
// in the browser, which runs the game without threads, from a timer callback after the frame.

#include <functional>
#include <thread>
#include <vector>

namespace eng {

class SdkCallbacks {
public:
    SdkCallbacks() = default;
    ~SdkCallbacks() { join(); }
    SdkCallbacks(const SdkCallbacks&) = delete;
    SdkCallbacks& operator=(const SdkCallbacks&) = delete;

    /// Runs fn away from the caller: on its own thread, or from a timer once the caller has returned.
    void raise(std::function<void()> fn);
    /// Waits for every raise still running on a thread. A timer's raise cannot be waited for: it
    /// runs once the browser gets its turn back.
    void join();

private:
    std::vector<std::thread> threads_;
};

}  // namespace eng
