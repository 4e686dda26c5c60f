/*
 * Converts dates and time spans between text, calendar parts and a single count of 100 ns ticks. A
 * DateTime counts from 0001-01-01 and carries a kind that says whether its ticks are UTC, local or
 * unspecified; a TimeSpan is a signed count. Text is read by small helpers that share a position
 * and move it forward, and the parts are checked before they become ticks. Arithmetic that could
 * leave the range is tested first, and the result is then an empty optional. Offsets from UTC come
 * from the system's time zone.
 */
#include "Veltrix.ScheduledEvents/Models/DateTime.h"

#include <algorithm>
#include <ctime>
#include <limits>

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (after H. Hinnant's civil-date algorithms).
constexpr int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // The year is taken to begin in March, so the leap day is its last day and January and
    // February belong to the year before.
    y -= m <= 2 ? 1 : 0;
    // An era is 400 years or 146097 days, after which the calendar repeats. The correction by 399
    // rounds down for negative years, where division would round towards zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // The day within the March-based year: 1 March gives 0, and 29 February gives (153 * 11 + 2) /
    // 5 + 28 = 365.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 days lie between 0000-03-01, where era 0 begins, and 1970-01-01, which therefore
    // gives 0.
    return era * 146097 + doe - 719468;
}

// This is -719162. Subtracting it moves the origin from 1970 to 0001-01-01, which becomes day 0.
constexpr int64_t kDayOne = DaysFromCivil(1, 1, 1);

// 2000 is a leap year, 1900 is not.
bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month indexes the table, so the caller has to check that it is 1 to 12.
int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Pads with zeros but never shortens: a value with more digits than `width` is written in full.
// Negative values are left to the callers, which write the sign themselves.
void AppendDigits(std::string& out, int64_t value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) {
        out.append(static_cast<size_t>(width) - digits.size(), '0');
    }
    out += digits;
}

// Reads exactly `count` digits at `at`.
bool Digits(std::string_view text, size_t& at, size_t count, int64_t& value) {
    // The position moves only on success. After a failure `value` may hold a part of the number
    // and must not be used.
    if (at + count > text.size()) {
        return false;
    }
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    at += count;
    return true;
}

// Moves on only if the character matches, so it serves both for required separators and for asking
// whether an optional part follows.
bool Literal(std::string_view text, size_t& at, char c) {
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

// One to seven digits after a full stop, as ticks.
bool Fraction(std::string_view text, size_t& at, int64_t& ticks) {
    size_t count = 0;
    ticks = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // An eighth digit would be finer than a tick and is refused rather than rounded.
        if (++count > 7) {
            return false;
        }
        ticks = ticks * 10 + (text[at] - '0');
        ++at;
    }
    if (count == 0) {
        return false;
    }
    // Scales the digits to seven places: "5" becomes 5,000,000 ticks, half a second, while
    // "0000005" stays 5.
    for (size_t i = count; i < 7; ++i) {
        ticks *= 10;
    }
    return true;
}

}  // namespace

// --- TimeSpan ---

std::string TimeSpan::ToString() const {
    std::string out;
    // The sign is split off in unsigned arithmetic, because the most negative count has no
    // positive counterpart in int64_t.
    uint64_t magnitude = static_cast<uint64_t>(ticks_);
    if (ticks_ < 0) {
        out += '-';
        magnitude = 0 - magnitude;
    }
    const uint64_t perDay = static_cast<uint64_t>(TicksPerDay);
    const uint64_t days = magnitude / perDay;
    uint64_t rest = magnitude % perDay;
    // The day part appears only when it is not zero: 26 hours give "1.02:00:00", 2 hours
    // "02:00:00".
    if (days > 0) {
        out += std::to_string(days);
        out += '.';
    }
    const auto hours = static_cast<int64_t>(rest / static_cast<uint64_t>(TicksPerHour));
    rest %= static_cast<uint64_t>(TicksPerHour);
    const auto minutes = static_cast<int64_t>(rest / static_cast<uint64_t>(TicksPerMinute));
    rest %= static_cast<uint64_t>(TicksPerMinute);
    const auto seconds = static_cast<int64_t>(rest / static_cast<uint64_t>(TicksPerSecond));
    const auto fraction = static_cast<int64_t>(rest % static_cast<uint64_t>(TicksPerSecond));
    AppendDigits(out, hours, 2);
    out += ':';
    AppendDigits(out, minutes, 2);
    out += ':';
    AppendDigits(out, seconds, 2);
    // A fraction keeps its seven digits here, so one and a half seconds read "00:00:01.5000000".
    if (fraction != 0) {
        out += '.';
        AppendDigits(out, fraction, 7);
    }
    return out;
}

// Reads [-][days.]h:m:s[.fraction]. The three clock fields are required, and the whole text must
// be used up. The result is empty on any mistake.
std::optional<TimeSpan> TimeSpan::Parse(std::string_view text) {
    size_t at = 0;
    const bool negative = Literal(text, at, '-');
    // Days: the digits before a full stop that comes ahead of the first colon.
    uint64_t days = 0;
    const size_t colon = text.find(':', at);
    const size_t stop = text.find('.', at);
    // A full stop may end the days or begin the fraction, and its place against the first colon
    // decides: in "1.02:03:04" it comes before, in "00:00:01.5" after.
    if (stop != std::string_view::npos && (colon == std::string_view::npos || stop < colon)) {
        if (stop == at) {
            return std::nullopt;
        }
        for (; at < stop; ++at) {
            const char c = text[at];
            // Checked before multiplying: up to this bound ten times the value plus a digit of 9
            // still fits in 64 bits, so a long row of digits cannot wrap round to a small number.
            if (c < '0' || c > '9' || days > (std::numeric_limits<uint64_t>::max() - 9) / 10) {
                return std::nullopt;
            }
            days = days * 10 + static_cast<uint64_t>(c - '0');
        }
        ++at;
    }
    int64_t fields[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && !Literal(text, at, ':')) {
            return std::nullopt;
        }
        size_t width = 0;
        fields[i] = 0;
        // Takes one or two digits, so "1:2:3" is valid. A third digit is left standing and fails
        // at the next colon or at the end of the text.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && width < 2) {
            fields[i] = fields[i] * 10 + (text[at] - '0');
            ++at;
            ++width;
        }
        if (width == 0) {
            return std::nullopt;
        }
    }
    // 24 hours or more have to be written with days, which keeps `clock` below one day.
    if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59) {
        return std::nullopt;
    }
    int64_t fraction = 0;
    if (Literal(text, at, '.') && !Fraction(text, at, fraction)) {
        return std::nullopt;
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    const uint64_t clock = static_cast<uint64_t>(fields[0] * TicksPerHour + fields[1] * TicksPerMinute +
                                                 fields[2] * TicksPerSecond + fraction);
    // The magnitude of the most negative value is one more than that of the most positive.
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
    // Compared by division, since multiplying the days first could overflow. The subtraction
    // cannot go below zero because `clock` is less than a day.
    if (days > (limit - clock) / static_cast<uint64_t>(TicksPerDay)) {
        return std::nullopt;
    }
    const uint64_t magnitude = days * static_cast<uint64_t>(TicksPerDay) + clock;
    // Negated while unsigned, so that the most negative value can be read back too.
    return TimeSpan(negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude));
}

// --- DateTime ---

std::optional<DateTime> DateTime::FromTicks(int64_t ticks, DateTimeKind kind) {
    // Both ends are valid: 0 is the start of 0001-01-01 and MaxTicks the last moment allowed.
    if (ticks < 0 || ticks > MaxTicks) {
        return std::nullopt;
    }
    return DateTime(ticks, kind);
}

std::optional<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                                            int64_t fractionTicks, DateTimeKind kind) {
    // The order matters: the month is checked before DaysInMonth uses it as an index. 29 February
    // passes in 2024 but not in 2023, and a leap second, 60, is refused.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        fractionTicks < 0 || fractionTicks >= TimeSpan::TicksPerSecond) {
        return std::nullopt;
    }
    const int64_t ticks = DayNumberOf(year, month, day) * TimeSpan::TicksPerDay +
                          hour * TimeSpan::TicksPerHour + minute * TimeSpan::TicksPerMinute +
                          second * TimeSpan::TicksPerSecond + fractionTicks;
    return DateTime(ticks, kind);
}

int64_t DateTime::DayNumberOf(int year, int month, int day) {
    // Day 0 is 0001-01-01, so whole days times TicksPerDay are ticks without a further offset.
    return DaysFromCivil(year, month, day) - kDayOne;
}

// The reverse of DaysFromCivil. For day 0, z is 306, which lies in era 0, year 0 and month index
// 10, and so comes out as day 1, month 1 and, after the correction for January, year 1.
void DateTime::Civil(int& year, int& month, int& day) const {
    const int64_t z = DayNumber() + kDayOne + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far within the era, so that dividing by 365 gives the
    // right year even on its last day.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // The month index counts from March, so 0 to 9 are March to December, and 10 and 11 are
    // January and February of the next calendar year.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Plain tick arithmetic that keeps the kind: a local time is not shifted when the span crosses a
// clock change. Empty if the sum overflows or leaves the range of dates.
std::optional<DateTime> DateTime::Add(TimeSpan span) const {
    int64_t sum = 0;
    if (__builtin_add_overflow(ticks_, span.Ticks(), &sum)) {
        return std::nullopt;
    }
    return FromTicks(sum, kind_);
}

// Gives seconds east of UTC, with summer time as it applies at that moment, or 0 if the system
// cannot convert the time.
int64_t DateTime::LocalOffsetAtUtc(int64_t utcTicks) {
    const time_t seconds = static_cast<time_t>((utcTicks - UnixEpochTicks) / TimeSpan::TicksPerSecond);
    struct tm parts {};
    if (!localtime_r(&seconds, &parts)) {
        return 0;
    }
    return parts.tm_gmtoff;
}

// The offset depends on the UTC time, which is not known yet, so it is found by trial: the local
// time is first taken as UTC, then corrected with the offset found.
int64_t DateTime::LocalOffsetAtLocal(int64_t localTicks) {
    const int64_t first = LocalOffsetAtUtc(localTicks);
    const int64_t second = LocalOffsetAtUtc(localTicks - first * TimeSpan::TicksPerSecond);
    if (second == first) {
        return first;
    }
    // Near a clock change the two may differ. Say a zone goes from +2 to +1 at 01:00 UTC: local
    // 01:30 gives +1 first, then +2, and the third look confirms +2.
    const int64_t third = LocalOffsetAtUtc(localTicks - second * TimeSpan::TicksPerSecond);
    // No agreement means a local time that the clock skipped. When +1 becomes +2 at 01:00 UTC,
    // 02:30 gives +2, +1, +2, and the larger offset is taken.
    return third == second ? second : std::max(first, second);
}

DateTime DateTime::Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t utc =
        UnixEpochTicks + static_cast<int64_t>(now.tv_sec) * TimeSpan::TicksPerSecond + now.tv_nsec / 100;
    const int64_t local = utc + LocalOffsetAtUtc(utc) * TimeSpan::TicksPerSecond;
    // The constructor is used without FromTicks here, so clamping keeps the range even if the
    // system clock is far off.
    return DateTime(std::clamp<int64_t>(local, 0, MaxTicks), DateTimeKind::Local);
}

// The text depends on the kind: 'Z' for UTC, an offset for local time and no ending for
// unspecified. ParseIso tells the kinds apart by the same endings.
std::string DateTime::ToIso() const {
    int year = 0;
    int month = 0;
    int day = 0;
    Civil(year, month, day);
    std::string out;
    AppendDigits(out, year, 4);
    out += '-';
    AppendDigits(out, month, 2);
    out += '-';
    AppendDigits(out, day, 2);
    out += 'T';
    int64_t rest = TimeOfDayTicks();
    AppendDigits(out, rest / TimeSpan::TicksPerHour, 2);
    rest %= TimeSpan::TicksPerHour;
    out += ':';
    AppendDigits(out, rest / TimeSpan::TicksPerMinute, 2);
    rest %= TimeSpan::TicksPerMinute;
    out += ':';
    AppendDigits(out, rest / TimeSpan::TicksPerSecond, 2);
    int64_t fraction = rest % TimeSpan::TicksPerSecond;
    if (fraction != 0) {
        std::string digits;
        AppendDigits(digits, fraction, 7);
        // Trailing zeros are dropped, so half a second is ".5". The loop stops in time because the
        // fraction is not 0.
        while (!digits.empty() && digits.back() == '0') {
            digits.pop_back();
        }
        out += '.';
        out += digits;
    }
    if (kind_ == DateTimeKind::Utc) {
        out += 'Z';
    } else if (kind_ == DateTimeKind::Local) {
        // In minutes, with the sign taken off before splitting: -210 becomes "-03:30".
        int64_t offset = LocalOffsetAtLocal(ticks_) / 60;
        out += offset < 0 ? '-' : '+';
        offset = offset < 0 ? -offset : offset;
        AppendDigits(out, offset / 60, 2);
        out += ':';
        AppendDigits(out, offset % 60, 2);
    }
    return out;
}

// Reads a date, optionally a time down to seven decimals, and optionally a zone. `error` is
// written only on refusal, with the reason and at most 64 characters of the text.
std::optional<DateTime> DateTime::ParseIso(std::string_view text, std::string& error) {
    const auto refuse = [&](const char* why) -> std::optional<DateTime> {
        error = std::string(why) + ": \"" + std::string(text.substr(0, 64)) + "\"";
        return std::nullopt;
    };
    size_t at = 0;
    int64_t year = 0;
    int64_t month = 0;
    int64_t day = 0;
    if (!Digits(text, at, 4, year) || !Literal(text, at, '-') || !Digits(text, at, 2, month) ||
        !Literal(text, at, '-') || !Digits(text, at, 2, day)) {
        return refuse("not a date of the form yyyy-MM-dd");
    }
    int64_t hour = 0;
    int64_t minute = 0;
    int64_t second = 0;
    int64_t fraction = 0;
    // Without a 'T' the time stays at midnight; seconds and fraction may also be left out, as in
    // "2025-03-03T14:05".
    if (Literal(text, at, 'T')) {
        if (!Digits(text, at, 2, hour) || !Literal(text, at, ':') || !Digits(text, at, 2, minute)) {
            return refuse("not a time of the form HH:mm");
        }
        if (Literal(text, at, ':')) {
            if (!Digits(text, at, 2, second)) {
                return refuse("not a time of the form HH:mm:ss");
            }
            if (Literal(text, at, '.') && !Fraction(text, at, fraction)) {
                return refuse("a fraction of a second needs one to seven digits");
            }
        }
    }
    // The parts are checked as written, before any zone shifts them, so 25:00 is refused whatever
    // the offset.
    auto value = FromParts(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                           static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second),
                           fraction, DateTimeKind::Unspecified);
    if (!value) {
        return refuse("no such date or time");
    }
    if (at == text.size()) {
        return value;
    }
    if (Literal(text, at, 'Z')) {
        if (at != text.size()) {
            return refuse("text after the time zone");
        }
        // A time marked 'Z' stays in UTC, whereas one with a numeric offset is turned into this
        // machine's local time below.
        return DateTime(value->ticks_, DateTimeKind::Utc);
    }
    const bool plus = Literal(text, at, '+');
    if (!plus && !Literal(text, at, '-')) {
        return refuse("text after the time");
    }
    int64_t offsetHours = 0;
    int64_t offsetMinutes = 0;
    if (!Digits(text, at, 2, offsetHours) || !Literal(text, at, ':') || !Digits(text, at, 2, offsetMinutes) ||
        at != text.size()) {
        return refuse("not a time zone offset of the form +hh:mm");
    }
    const int64_t offset = offsetHours * 60 + offsetMinutes;
    // The minutes are checked separately, as "+01:75" would otherwise pass as 135 minutes. The
    // limit is 14 hours either way.
    if (offsetMinutes > 59 || offset > 14 * 60) {
        return refuse("time zone offset out of range");
    }
    // A positive offset is ahead of UTC and is subtracted: 12:00+02:00 is 10:00 UTC, which reads
    // 11:00 on a machine at +1.
    const int64_t utc = value->ticks_ - (plus ? offset : -offset) * TimeSpan::TicksPerMinute;
    if (utc < 0 || utc > MaxTicks) {
        return refuse("the time lies outside the range of dates");
    }
    const int64_t local = utc + LocalOffsetAtUtc(utc) * TimeSpan::TicksPerSecond;
    // Tested again because the machine's own offset can push a time at either end of the range
    // over it.
    if (local < 0 || local > MaxTicks) {
        return refuse("the time lies outside the range of dates");
    }
    return DateTime(local, DateTimeKind::Local);
}
