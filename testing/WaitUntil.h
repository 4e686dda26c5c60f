#pragma once

#include <chrono>
#include <thread>

namespace veltrix::testing {

// Time-outs guard against hangs and never expect a speed; under ThreadSanitizer the signal path
// runs many times slower (more so on a busy machine), so tests that feed signal until something
// arrives scale their time-out by this.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kTimeoutScale = 10;
#else
inline constexpr int kTimeoutScale = 1;
#endif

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
