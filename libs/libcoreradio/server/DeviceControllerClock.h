#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// The time base on which the device controller paces a source that has no clock of its own.
// Times are durations since the clock's own origin.
class DeviceControllerClock {
public:
    using Duration = std::chrono::nanoseconds;

    virtual ~DeviceControllerClock() = default;
    virtual Duration Now() = 0;
    // Waits (lock held on entry and exit) until Now() has reached the deadline or interrupted()
    // holds; the caller notifies the condition when interrupted() may have changed.
    virtual void WaitUntil(Duration deadline, std::unique_lock<std::mutex>& lock,
                           std::condition_variable& condition, const std::function<bool()>& interrupted) = 0;
};

// The steady clock of the system.
class DeviceControllerSteadyClock : public DeviceControllerClock {
public:
    Duration Now() override {
        return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
    }
    void WaitUntil(Duration deadline, std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                   const std::function<bool()>& interrupted) override {
        const auto until = std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline));
        condition.wait_until(lock, until, interrupted);
    }
};
