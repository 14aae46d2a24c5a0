#pragma once
// Work handed to the main thread from other threads (an advert SDK's callbacks), run once a frame.

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace eng {

class MainThreadQueue {
public:
    /// Thread-safe: may be called from any thread.
    void post(std::function<void()> fn) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(fn));
        posted_.store(true, std::memory_order_release);
    }
    /// Main thread: runs everything posted so far, in order.
    void drain() {
        // Most frames nothing was posted: no lock then. A post racing this check runs next frame.
        if (!posted_.load(std::memory_order_acquire)) return;
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            batch.swap(queue_);
            posted_.store(false, std::memory_order_relaxed);
        }
        for (auto& fn : batch) fn();
    }
    size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
    std::atomic<bool> posted_{false};  ///< queue_ may hold work
};

}  // namespace eng
