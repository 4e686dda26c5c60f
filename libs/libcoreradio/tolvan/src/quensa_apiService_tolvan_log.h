#pragma once

#include <cstdint>
#include <mutex>

// The per-device service logger: lines "[tid]: devIdx<n>: quensa_apiService_tolvan: <function>:
// <text>" for one front end. A line is written when the logger's level is not 0 and the line's
// level (1 verbose, 2 warning, 3 error, 4 message) is at least that level.
class quensa_apiService_tolvan_log {
public:
    explicit quensa_apiService_tolvan_log(int32_t devIdx = 0) : _devIdx(devIdx) {}

    void log_enable(int32_t level);
    int32_t get_log_enable() const;
    bool enabled(int32_t level) const;
    void log(int32_t level, const char* function, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

    int32_t devIdx() const { return _devIdx; }

private:
    mutable std::mutex _mutex;
    int32_t _level = 3;
    int32_t _devIdx;
    char _buffer[1024] = {};
};
