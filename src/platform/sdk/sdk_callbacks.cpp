/*
 * Runs each raised callback on its own thread, held until join collects it.
 */
#include "platform/sdk/sdk_callbacks.h"

namespace eng {

void SdkCallbacks::raise(std::function<void()> fn) { threads_.emplace_back(std::move(fn)); }

void SdkCallbacks::join() {
    for (auto& t : threads_) t.join();
    threads_.clear();
}

}  // namespace eng
