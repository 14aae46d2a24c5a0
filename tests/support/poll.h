#pragma once
// Bounded waiting for tests: polls like a frame loop would, and gives up after a limit
// so that a fault fails the test instead of hanging it.

#include <chrono>
#include <thread>

namespace testsupport {

template <class Condition>
bool pollUntil(Condition condition, std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace testsupport
