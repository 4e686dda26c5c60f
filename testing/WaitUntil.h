#pragma once

#include <algorithm>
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
// For its first millisecond it only yields between looks; after that it rests between them, a
// rest that doubles up to two milliseconds. A wait made of yields alone keeps a core busy for
// as long as it lasts (on a machine of two cores, half of what the threads it waits for could
// have had), and so do short rests under ThreadSanitizer, whose every wake-up from a sleep
// walks the clocks of all threads.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::steady_clock::duration timeout) {
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + timeout;
    std::chrono::microseconds rest{50};
    while (!condition()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        if (now - start < std::chrono::milliseconds(1)) {
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(rest);
            rest = std::min<std::chrono::microseconds>(2 * rest, std::chrono::milliseconds(2));
        }
    }
    return true;
}

}  // namespace veltrix::testing
