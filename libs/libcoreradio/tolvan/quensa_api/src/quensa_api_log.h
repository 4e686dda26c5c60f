#pragma once

#include <cstdint>
#include <mutex>

// The client's logger: lines "[tid]: quensa_api: <function>: <text>", written when the level is
// not 0 and the line's level (1 verbose, 2 warning, 3 error, 4 message) is at least the level.
class quensa_api_log {
public:
    void log_enable(int32_t level);
    int32_t get_log_enable() const;
    void log(int32_t level, const char* function, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

private:
    mutable std::mutex _mutex;
    int32_t _level = 3;
    char _buffer[1024] = {};
};
