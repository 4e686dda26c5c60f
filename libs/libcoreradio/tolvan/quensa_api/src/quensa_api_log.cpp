/*
 * Filters log lines by level and passes the formatted text to the sink, with one mutex guarding
 * both the level and the shared buffer.
 */
#include "tolvan/quensa_api/src/quensa_api_log.h"

#include <cstdarg>
#include <cstdio>

#include "tolvan/quensa_api/src/quensa_api_log_sink.h"

void quensa_api_log::log_enable(int32_t level) {
    std::lock_guard lock(_mutex);
    _level = level;
}

int32_t quensa_api_log::get_log_enable() const {
    std::lock_guard lock(_mutex);
    return _level;
}

void quensa_api_log::log(int32_t level, const char* function, const char* format, ...) {
    std::lock_guard lock(_mutex);
    // At level 3, lines of 3 and 4 pass.
    if (_level == 0 || level < _level || level < 1 || level > 4) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(_buffer, sizeof(_buffer), format, args);
    va_end(args);
    quensa_LogLine("quensa_api", level, function, _buffer);
}
