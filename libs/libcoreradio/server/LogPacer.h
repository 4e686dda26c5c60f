#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/DeviceControllerClock.h"

// Paces a kind of log line that someone outside can make the server write as fast as they can
// connect. Each key (a source address, an account) may write a burst of lines and then one more
// per refill period; the pacer as a whole has a budget of its own, so that rotating keys (source
// addresses within a network, user names) buys no more lines. A line held back is counted, and
// the next line written tells how many were left out. The table of keys is bounded: a key whose
// budget is full again is the same as one never seen and is the first to go.
class LogPacer {
public:
    using Duration = DeviceControllerClock::Duration;

    struct Rate {
        uint32_t burst;
        Duration refill;  // one more line per period, up to the burst
    };

    static constexpr size_t kMaxKeys = 1024;

    LogPacer(Rate perKey, Rate overall);

    // Whether a line about every one of the keys may be written now: only when each key and the
    // pacer as a whole have room, and then it takes from each. `leftOut` receives the lines held
    // back since the last one written.
    bool MayLog(std::initializer_list<std::string> keys, Duration now, uint64_t& leftOut);

    // Counts a line held back without asking: the second line of a pair whose first was.
    void LeftOut(Duration now);

    // The lines held back since the last one written, once none has been held back for the
    // quiet time: the count is then taken (and starts again from 0); until then, 0. For a summary
    // when a flood is over, which no further line might otherwise tell.
    uint64_t TakeLeftOutWhenQuiet(Duration now, Duration quiet);

    size_t GetKeyCount() const;

private:
    struct Budget {
        uint32_t lines = 0;
        Duration refilled{};
    };

    static void Refill(Budget& budget, const Rate& rate, Duration now);
    // Frees places for keys about to be added; budgets taken after it stay where they are.
    void MakeRoom(size_t wanted, Duration now);
    Budget& BudgetFor(const std::string& key, Duration now);

    const Rate _perKey;
    const Rate _overall;
    mutable std::mutex _mutex;
    std::unordered_map<std::string, Budget> _keys;
    Budget _all;
    bool _started = false;
    uint64_t _leftOut = 0;
    Duration _lastLeftOut{};
};
