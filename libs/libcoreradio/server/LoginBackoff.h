#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/DeviceControllerClock.h"
#include "server/LogPacer.h"

// Failed logins, shared by every session of one server, so that reconnecting does not buy a
// guesser fresh attempts. Failures count twice: by source address and by account (every name that
// is no account counts under one key of its own), each of which waits before its next password
// is checked once it has failed a few times, the wait doubling with every further failure. The
// account's wait is what holds a guesser who rotates source addresses; its ceiling is lower than
// the address's, since the account's own user waits it out as well. On top of both, the server
// checks only so many passwords a second, however many addresses and names the guesses come
// from. A login that succeeds clears the failures that the same user made from the same address,
// and no others: another member's success from the guesser's address does not. The tables are
// bounded (the entry with the oldest failure makes room) and forget what has been quiet for long.
// Also paces the log lines about refused logins by the same keys.
class LoginBackoff {
public:
    using Duration = DeviceControllerClock::Duration;

    static constexpr size_t kMaxAddresses = 1024;
    static constexpr size_t kMaxAccounts = 1024;
    // Failures an address or account may make before it has to wait: a few more than one
    // connection's three, so that someone who mistyped is not held up by a guesser.
    static constexpr uint32_t kFreeFailures = 5;

    struct Limits {
        Duration baseDelay = std::chrono::seconds(1);
        Duration addressMaxDelay = std::chrono::minutes(10);
        Duration accountMaxDelay = std::chrono::minutes(1);
        Duration forgetAfter = std::chrono::minutes(30);
        // Password checks the whole server makes: a burst, then this many a second.
        uint32_t checksPerSecond = 5;
        uint32_t checkBurst = 10;
    };

    LoginBackoff() : LoginBackoff(Limits{}) {}
    explicit LoginBackoff(const Limits& limits);

    // The key a login name counts under: the name itself where it is an account; every other
    // name shares one key, so that made-up names are not each a fresh account to guess with.
    static std::string AccountOf(const std::string& name, bool isAccount);

    enum class Verdict { Check, AddressWaits, AccountWaits, ServerBusy };
    // Whether a password for the account from the address may be checked now. A check that is
    // allowed takes its place in the server's checks of the moment and counts as a failure at
    // once, until Succeeded takes it back: sessions that ask together, when a wait has just
    // ended, get one check between them, not one each.
    Verdict MayCheck(const std::string& address, const std::string& account, Duration now);
    // The check allowed last for the address and account found the right password.
    void Succeeded(const std::string& address, const std::string& account, Duration now);

    // Checked failures and refusals while waiting are paced apart, so that the cheap refusals
    // never hide a password that was checked.
    enum class LogKind { Failure, Refusal };
    // Whether a line about the address and account may be logged now; `leftOut` receives the
    // lines of the kind held back since the last one that was allowed.
    bool MayLog(const std::string& address, const std::string& account, LogKind kind, Duration now,
                uint64_t& leftOut);

    struct Counts {
        uint64_t checked = 0;   // passwords compared
        uint64_t accepted = 0;  // of them, right
        uint64_t refused = 0;   // logins answered without a check
    };
    Counts GetCounts() const;
    size_t GetAddressCount() const;
    size_t GetAccountCount() const;

    // The address without its port ("1.2.3.4:5678" -> "1.2.3.4", "[::1]:80" -> "::1").
    static std::string HostOf(const std::string& address);

private:
    struct Tally {
        uint32_t failures = 0;
        Duration lastFailure{};
        Duration waitUntil{};
    };
    using Table = std::unordered_map<std::string, Tally>;

    Tally& TallyFor(Table& table, size_t bound, const std::string& key, Duration now);
    void ForgetStale(Table& table, Duration now);
    void Count(Tally& tally, Duration maxDelay, Duration now);
    static void Clear(Table& table, const std::string& key, uint32_t failures);
    bool Waits(Table& table, const std::string& key, Duration now);
    static std::string PairOf(const std::string& host, const std::string& account);

    const Limits _limits;
    mutable std::mutex _mutex;
    Table _addresses;
    Table _accounts;
    // Failures by address and account together: what a success from there takes back.
    Table _pairs;
    // The server's checks of the moment: whole checks left, and when the last one came back.
    uint32_t _checksLeft;
    Duration _checksRefilled{};
    bool _checksStarted = false;
    Counts _counts;
    LogPacer _failureLog;
    LogPacer _refusalLog;
};
