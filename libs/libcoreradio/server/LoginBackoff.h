#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/DeviceControllerClock.h"

// Failed logins by source address, shared by every session of one server, so that reconnecting
// does not buy a guesser fresh attempts: after a few failures an address waits before its next
// password is checked, the wait doubling with every further failure. The table is bounded (the
// entry with the oldest failure makes room) and forgets an address that has been quiet for long.
// Also paces the log lines about refused logins, which would otherwise grow as fast as an
// attacker can connect.
class LoginBackoff {
public:
    using Duration = DeviceControllerClock::Duration;

    static constexpr size_t kMaxAddresses = 1024;
    // Failures an address may make before it has to wait: a few more than one connection's
    // three, so that someone who mistyped is not held up by a guesser behind the same address.
    static constexpr uint32_t kFreeFailures = 5;
    // Log lines about one address within one window; the rest are counted and reported later.
    static constexpr uint32_t kLogLinesPerWindow = 10;
    static constexpr Duration kLogWindow = std::chrono::minutes(1);

    explicit LoginBackoff(Duration baseDelay = std::chrono::seconds(1),
                          Duration maxDelay = std::chrono::minutes(10),
                          Duration forgetAfter = std::chrono::minutes(30));

    // Whether a password from the address may be checked now.
    bool MayCheck(const std::string& address, Duration now);
    void Failed(const std::string& address, Duration now);
    void Succeeded(const std::string& address);
    // Checked failures and refusals while waiting are paced apart, so that the cheap refusals
    // never hide a password that was checked.
    enum class LogKind { Failure, Refusal };
    // Whether a line about the address may be logged now; lines held back since the last one
    // that was allowed are counted in `suppressed`.
    bool MayLog(const std::string& address, LogKind kind, Duration now, uint32_t& suppressed);

    size_t GetAddressCount() const;

    // The address without its port ("1.2.3.4:5678" -> "1.2.3.4", "[::1]:80" -> "::1").
    static std::string HostOf(const std::string& address);

private:
    struct Entry {
        uint32_t failures = 0;
        Duration lastFailure{};
        Duration waitUntil{};
        struct LogPace {
            Duration windowStart{};
            uint32_t lines = 0;
            uint32_t suppressed = 0;
        };
        LogPace log[2];
        Duration lastSeen{};
    };

    Entry& EntryFor(const std::string& host, Duration now);
    void ForgetStale(Duration now);

    const Duration _baseDelay;
    const Duration _maxDelay;
    const Duration _forgetAfter;
    mutable std::mutex _mutex;
    std::unordered_map<std::string, Entry> _entries;
};
