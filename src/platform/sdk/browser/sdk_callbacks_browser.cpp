#include <emscripten.h>

#include <memory>

#include "platform/sdk/sdk_callbacks.h"

namespace eng {

void SdkCallbacks::raise(std::function<void()> fn) {
    // A timer of zero delay: it fires once the current frame has handed the turn back to the browser.
    auto* pending = new std::function<void()>(std::move(fn));
    emscripten_async_call(
        [](void* arg) {
            std::unique_ptr<std::function<void()>> call(static_cast<std::function<void()>*>(arg));
            (*call)();
        },
        pending, 0);
}

void SdkCallbacks::join() {}

}  // namespace eng
