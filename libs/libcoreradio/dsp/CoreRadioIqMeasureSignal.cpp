/*
 * Turns a block of complex samples into an S-meter level or a dBm figure, and a row of levels into
 * a noise floor. The block methods clip the count with UsableCount, reduce the samples to one
 * power (mean or largest) and pass it to LevelFromPower; the dBm forms rescale that level. No
 * state is kept between calls.
 */
#include "dsp/CoreRadioIqMeasureSignal.h"

#include <cmath>
#include <limits>

unsigned int CoreRadioIqMeasureSignal::UsableCount(const CoreRadioBuffer<complex_t>& buffer,
                                                   unsigned int count) {
    if (buffer.data == nullptr) {
        return 0;
    }
    return buffer.length < count ? static_cast<unsigned int>(buffer.length) : count;
}

// The level is log10 of the amplitude plus an offset, limited to [-150, 0]. With correction 0,
// power 0.01 gives 0.1 / 1.122019, log10 = -1.05, plus 0.65 = -0.40; GetDbmRMS turns that into -8
// - 12.18 = -20.18.
float CoreRadioIqMeasureSignal::LevelFromPower(float power, float correction) {
    float amplitude = 1e-15f;
    // Zero and NaN powers fail this test and keep the 1e-15 amplitude, so log10 never sees 0; with
    // correction 0 that is level -14.35.
    if (power > 0.0f) {
        const float a = std::pow(power, 0.5f) / 1.122019f;
        if (a >= 1e-15f) {
            amplitude = a;
        }
    }
    float level = (correction + 13.0f) / 20.0f + std::log10(amplitude);
    if (!(level >= kFloor)) {  // also a NaN correction
        level = kFloor;
    }
    if (level > 0.0f) {
        level = 0.0f;
    }
    return level;
}

float CoreRadioIqMeasureSignal::GetSmeterRMS(const CoreRadioBuffer<complex_t>& buffer, unsigned int count,
                                             float correction) {
    const unsigned int n = UsableCount(buffer, count);
    float power = 0.0f;
    if (n > 0) {
        float sum = 0.0f;
        for (unsigned int i = 0; i < n; ++i) {
            const complex_t x = buffer.data[i];
            sum += x.re * x.re + x.im * x.im + 1e-20f;
        }
        power = sum / static_cast<float>(n);
    }
    return LevelFromPower(power, correction);
}

float CoreRadioIqMeasureSignal::GetSmeterPeak(const CoreRadioBuffer<complex_t>& buffer, unsigned int count,
                                              float correction) {
    const unsigned int n = UsableCount(buffer, count);
    float peak = 0.0f;
    for (unsigned int i = 0; i < n; ++i) {
        const complex_t x = buffer.data[i];
        const float p = x.re * x.re + x.im * x.im + 1e-20f;
        // A NaN power fails the comparison, so such a sample is skipped here, whereas in
        // GetSmeterRMS it turns the whole sum into NaN.
        if (p > peak) {
            peak = p;
        }
    }
    return LevelFromPower(peak, correction);
}

float CoreRadioIqMeasureSignal::GetDbmRMS(float level) {
    const float dbm = 20.0f * level - 12.18f;
    return dbm < kFloor ? kFloor : dbm;
}

float CoreRadioIqMeasureSignal::GetDbmRMS(const CoreRadioBuffer<complex_t>& buffer, unsigned int count,
                                          float correction) {
    return GetDbmRMS(GetSmeterRMS(buffer, count, correction));
}

float CoreRadioIqMeasureSignal::GetDbmPeak(float level) {
    const float dbm = 20.0f * level - 13.0f;
    return dbm < kFloor ? kFloor : dbm;
}

float CoreRadioIqMeasureSignal::GetDbmPeak(const CoreRadioBuffer<complex_t>& buffer, unsigned int count,
                                           float correction) {
    const float dbm = 20.0f * GetSmeterPeak(buffer, count, correction) - 12.18f;
    return dbm < kFloor ? kFloor : dbm;
}

float CoreRadioIqMeasureSignal::MeasureNoiseFloor(const float* levels, unsigned int count) {
    const int32_t signedCount = static_cast<int32_t>(count);
    // Truncates: 10 levels give m = 7 and start = 5 - 3 = 2, so indices 2 to 8 are read.
    const int32_t m = static_cast<int32_t>(static_cast<float>(signedCount) * 0.7f);
    if (levels == nullptr || m <= 0) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    const int32_t start = signedCount / 2 - m / 2;
    float sum = 0.0f;
    for (int32_t i = 0; i < m; ++i) {
        sum += levels[start + i];
    }
    // Nine levels of -100 and one of -20 have mean -92 and threshold -86: the -20 is dropped and
    // the result is -100.
    const float threshold = sum / static_cast<float>(m) + 6.0f;
    float kept = 0.0f;
    int32_t keptCount = 0;
    for (int32_t i = 0; i < m; ++i) {
        const float v = levels[start + i];
        if (v <= threshold) {
            kept += v;
            ++keptCount;
        }
    }
    // A NaN in the span makes the threshold NaN, so no level is kept and the result is NaN.
    return keptCount > 0 ? kept / static_cast<float>(keptCount) : std::numeric_limits<float>::quiet_NaN();
}
