#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Wall-clock date-times and spans in ticks of 100 ns, as events.json stores them. A date-time is
// a count of ticks since 0001-01-01 00:00:00 on the clock of its kind; comparisons use the ticks
// alone, whatever the kind. Arithmetic that leaves 0001-01-01 .. 9999-12-31 has no result.

class TimeSpan {
public:
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr int64_t TicksPerDay = 24 * TicksPerHour;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(int64_t ticks) : ticks_(ticks) {}
    static constexpr TimeSpan FromSeconds(int64_t seconds) { return TimeSpan(seconds * TicksPerSecond); }
    static constexpr TimeSpan FromMinutes(int64_t minutes) { return TimeSpan(minutes * TicksPerMinute); }

    constexpr int64_t Ticks() const { return ticks_; }
    // Whole minutes, truncated toward zero.
    constexpr int64_t TotalMinutes() const { return ticks_ / TicksPerMinute; }

    // "[-][d.]hh:mm:ss[.fffffff]": the days only when there are any, the fraction only when it is
    // not zero, then always seven digits.
    std::string ToString() const;
    // That form only (one or two digits per clock field, one to seven fraction digits); none for
    // anything else or a value beyond 64 bits.
    static std::optional<TimeSpan> Parse(std::string_view text);

    constexpr bool operator==(const TimeSpan&) const = default;

private:
    int64_t ticks_ = 0;
};

enum class DateTimeKind : int32_t { Unspecified = 0, Utc = 1, Local = 2 };

class DateTime {
public:
    static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;
    // 1970-01-01 00:00:00.
    static constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;

    constexpr DateTime() = default;
    // None outside the range.
    static std::optional<DateTime> FromTicks(int64_t ticks, DateTimeKind kind);
    // None for a date or time that does not exist (2025-02-30, 24:00).
    static std::optional<DateTime> FromParts(int year, int month, int day, int hour, int minute, int second,
                                             int64_t fractionTicks, DateTimeKind kind);
    // Local wall-clock time from the system clock.
    static DateTime Now();

    int64_t Ticks() const { return ticks_; }
    DateTimeKind Kind() const { return kind_; }
    // Days since 0001-01-01 and the time of day.
    int64_t DayNumber() const { return ticks_ / TimeSpan::TicksPerDay; }
    int64_t TimeOfDayTicks() const { return ticks_ % TimeSpan::TicksPerDay; }
    void Civil(int& year, int& month, int& day) const;
    static int64_t DayNumberOf(int year, int month, int day);

    // Keeps the kind; none when the result leaves the range.
    std::optional<DateTime> Add(TimeSpan span) const;

    // "yyyy-MM-ddTHH:mm:ss[.f…][Z|±hh:mm]": a local value carries the local offset at that time.
    std::string ToIso() const;
    // A date, optionally T and HH:mm, optionally :ss and a fraction of up to seven digits,
    // optionally Z or ±hh:mm. A value with an offset is converted to local time (kind local), Z
    // gives UTC with the ticks unchanged, neither gives unspecified. None with the reason in
    // `error` for anything else.
    static std::optional<DateTime> ParseIso(std::string_view text, std::string& error);

    // The local zone's offset from UTC in seconds at a UTC instant, and at a local wall-clock
    // time (for a time that occurs twice, the first; in a gap, the offset before it).
    static int64_t LocalOffsetAtUtc(int64_t utcTicks);
    static int64_t LocalOffsetAtLocal(int64_t localTicks);

    bool operator==(const DateTime&) const = default;

private:
    constexpr DateTime(int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) {}

    int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};
