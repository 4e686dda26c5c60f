#pragma once

#include <chrono>
#include <thread>

namespace veltrix::testing {

// Polls the condition until it holds or the time-out has passed; returns whether it held. For
// states that offer nothing to wait on (a flag another thread sets, a thread that has ended).
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::steady_clock::duration timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

}  // namespace veltrix::testing
