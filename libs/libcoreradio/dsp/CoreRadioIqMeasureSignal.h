#pragma once

#include <cstdint>

#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

// Signal levels of complex sample blocks for the S-meter, the power display and the squelch, and
// the noise floor of a row of display levels. Stateless.
//
// An S-meter level lies in [-150, 0]; 20 x level is a level in dB. The correction (dB, the
// device's gain correction) shifts the result one for one. An RMS level in dBm is
// 20 log10(RMS amplitude) + correction - 0.18, capped at -12.18 and floored at -150.
// The sample count is limited to what the block holds.
class CoreRadioIqMeasureSignal {
public:
    static constexpr float kFloor = -150.0f;

    // Level from the mean power of count samples.
    static float GetSmeterRMS(const CoreRadioBuffer<complex_t>& buffer, unsigned int count, float correction);
    // Level from the largest sample power.
    static float GetSmeterPeak(const CoreRadioBuffer<complex_t>& buffer, unsigned int count,
                               float correction);

    // max(-150, 20 x level - 12.18).
    static float GetDbmRMS(const CoreRadioBuffer<complex_t>& buffer, unsigned int count, float correction);
    static float GetDbmRMS(float level);
    // Block: max(-150, 20 x peak level - 12.18); level: max(-150, 20 x level - 13).
    static float GetDbmPeak(const CoreRadioBuffer<complex_t>& buffer, unsigned int count, float correction);
    static float GetDbmPeak(float level);

    // Mean of the levels of the central 70 % of the row that are at most 6 above that span's
    // mean (carriers do not count). Not a number when the span is empty (fewer than 2 levels).
    static float MeasureNoiseFloor(const float* levels, unsigned int count);

private:
    static float LevelFromPower(float power, float correction);
    static unsigned int UsableCount(const CoreRadioBuffer<complex_t>& buffer, unsigned int count);
};
