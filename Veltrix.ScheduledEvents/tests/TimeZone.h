#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace scheduled_events_test {

// Sets the process's time zone (a POSIX TZ text such as "XXX-1", one hour east of UTC) for the
// scope, and puts the previous one back.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) {
            previous_ = old;
        }
        Set(tz);
    }
    ~TimeZone() { previous_ ? Set(previous_->c_str()) : Unset(); }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

    static void Set(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    static void Unset() {
        unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> previous_;
};

}  // namespace scheduled_events_test
