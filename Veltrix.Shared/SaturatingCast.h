#pragma once

#include <cmath>
#include <concepts>
#include <limits>

// The one way a floating-point value becomes an integer in the desktop: truncation toward zero,
// with NaN giving 0 and values beyond the target's range giving its nearest limit, so that no
// input (a zero span, a zero level range, a huge zoom) reaches the undefined conversion.
template <std::integral To, std::floating_point From>
constexpr To TruncateSaturating(From value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr To lowest = std::numeric_limits<To>::min();
    constexpr To highest = std::numeric_limits<To>::max();
    // The highest value of a 64-bit integer rounds up in floating point, so reaching it already
    // means being out of range.
    if (value >= static_cast<From>(highest)) {
        return highest;
    }
    if (value <= static_cast<From>(lowest)) {
        return lowest;
    }
    return static_cast<To>(value);
}
