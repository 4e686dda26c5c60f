#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

// Base-10 logarithm and power without a library call, for level loops that would otherwise call
// log10f and powf per sample. Both split off the binary exponent and use short polynomials on the
// remaining mantissa, written with selects so that a loop over a block vectorises.
//
// CoreRadioFastLog10: error below 1e-6 plus the float rounding of the result for every positive
// float (denormals included);
// 0 gives -inf, +inf and NaN pass through, negative values give NaN.
inline float CoreRadioFastLog10(float x) {
    constexpr float kLog10E = 0.434294481903251828f;
    constexpr float kLog10Two = 0.301029995663981195f;
    constexpr float kSqrtHalf = 0.707106781186547524f;
    // Denormals are scaled into the normal range first, so the exponent field is meaningful.
    const bool tiny = x < std::numeric_limits<float>::min();
    const float scaled = tiny ? x * 16777216.0f : x;
    const uint32_t bits = std::bit_cast<uint32_t>(scaled);
    int32_t e = static_cast<int32_t>((bits >> 23) & 0xffu) - 126 - (tiny ? 24 : 0);
    // Mantissa in [0.5, 1), then moved to [sqrt(0.5), sqrt(2)) where the series is shortest.
    float m = std::bit_cast<float>((bits & 0x007fffffu) | 0x3f000000u);
    const bool low = m < kSqrtHalf;
    e -= low ? 1 : 0;
    m = low ? m + m : m;
    const float f = m - 1.0f;
    const float z = f * f;
    float p = 7.0376836292e-2f;
    p = p * f - 1.1514610310e-1f;
    p = p * f + 1.1676998740e-1f;
    p = p * f - 1.2420140846e-1f;
    p = p * f + 1.4249322787e-1f;
    p = p * f - 1.6668057665e-1f;
    p = p * f + 2.0000714765e-1f;
    p = p * f - 2.4999993993e-1f;
    p = p * f + 3.3333331174e-1f;
    const float ln = f + (p * f * z - 0.5f * z);
    const float result = ln * kLog10E + static_cast<float>(e) * kLog10Two;
    const float special = x == 0.0f ? -std::numeric_limits<float>::infinity()
                                    : (x < 0.0f ? std::numeric_limits<float>::quiet_NaN() : x);
    return (x > 0.0f && x < std::numeric_limits<float>::infinity()) ? result : special;
}

// CoreRadioFastExp10: relative error below 1e-6 for g in [-37.9, 38.2]; results that would be
// smaller (denormal) give 0, larger ones +inf, NaN gives NaN.
inline float CoreRadioFastExp10(float g) {
    constexpr float kLn10 = 2.30258509299404568f;
    constexpr float kLog2Ten = 3.32192809488736235f;
    // log10(2) in two parts, the first short enough that n times it is exact: g - n log10(2)
    // is then reduced without the rounding of a large g ln 10.
    constexpr float kLog10TwoHigh = 0.301025390625f;
    constexpr float kLog10TwoLow = 4.605038981195e-06f;
    constexpr float kLowest = -37.9f;  // below: the result would be denormal
    constexpr float kHighest = 38.2f;
    // NaN takes the lowest end here (its result is the special value below): converting NaN to an
    // integer is undefined.
    const float clamped = g >= kLowest ? (g > kHighest ? kHighest : g) : kLowest;
    const float t = clamped * kLog2Ten;
    const int32_t n = static_cast<int32_t>(t + (t < 0.0f ? -0.5f : 0.5f));
    const float nf = static_cast<float>(n);
    const float r = ((clamped - nf * kLog10TwoHigh) - nf * kLog10TwoLow) * kLn10;
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    const float er = p * (r * r) + r + 1.0f;
    const float result = er * std::bit_cast<float>(static_cast<uint32_t>(n + 127) << 23);
    const float special = g < kLowest ? 0.0f : (g > kHighest ? std::numeric_limits<float>::infinity() : g);
    return (g >= kLowest && g <= kHighest) ? result : special;
}

// The same over blocks: out[i] = log10|in[i]| and out[i] = 10^in[i]. Eight lanes at a time with
// AVX2 where the CPU has it, four with SSE2 (every x86-64 CPU has it) otherwise, the same
// operations in the same order as the single forms, so a value gives the same bits whichever way
// it is computed. in and out may be the same array.
void CoreRadioFastLog10Magnitude(const float* in, float* out, size_t n);
void CoreRadioFastExp10(const float* in, float* out, size_t n);
