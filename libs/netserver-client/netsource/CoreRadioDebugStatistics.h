#pragma once

#include <cstdint>
#include <mutex>

// The link figures of one remote-server session: the last round-trip time (written on the
// client's thread by each pong) and the last received rate (written by the source's worker).
class CoreRadioDebugStatistics {
public:
    void SetRoundTripTime(int64_t ms) {
        std::lock_guard<std::mutex> lock(_mutex);
        _roundTripTime = ms;
    }
    int64_t GetRoundTripTime() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _roundTripTime;
    }
    void SetReceivedRate(uint64_t kbitPerSecond) {
        std::lock_guard<std::mutex> lock(_mutex);
        _receivedRate = kbitPerSecond;
    }
    uint64_t GetReceivedRate() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _receivedRate;
    }

private:
    mutable std::mutex _mutex;
    int64_t _roundTripTime = 0;  // ms
    uint64_t _receivedRate = 0;  // kbit/s, 1 kbit = 1024 bits
};
