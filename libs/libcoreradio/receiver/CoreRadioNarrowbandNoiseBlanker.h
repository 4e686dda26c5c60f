#pragma once

#include <cstdint>
#include <vector>

#include "threading/CoreRadioComplex.h"

// The receiver's narrowband impulse blanker on channel samples. It follows the mean sample power
// with a slow running average (time constant 0.1 s); a sample whose power departs from that
// average by more than the threshold silences itself and the next three outputs. The output lags
// the input by two samples, so an impulse blanks the two samples before it, itself and the one
// after it.
//
// Not thread-safe: the receiver's worker resets and runs it.
class CoreRadioNarrowbandNoiseBlanker {
public:
    static constexpr uint32_t kDelay = 2;
    static constexpr uint32_t kHoldSamples = 4;
    static constexpr float kDefaultThreshold = 0.4731513f;

    // Threshold (linear) for a setting t in 0..200 (-130..0 dB): 10^((t / 200 x 130 - 130) / 20).
    // Larger settings are held at 200.
    static float ThresholdForSetting(uint32_t setting);

    // Averaging coefficient 10 / rate; average 0, hold counter 0, held gain 1; the two delayed
    // samples are cleared. Rates that are not finite and positive leave the blanker passing
    // samples through with its state cleared.
    void Reset(double channelRate);

    // Blanks count samples in place with the given threshold.
    void Execute(complex_t* data, uint32_t count, float threshold);

    double GetAverage() const { return average_; }

private:
    double coefficient_ = 0.0;
    double keep_ = 1.0;
    double average_ = 0.0;
    uint32_t holdCounter_ = 0;
    float heldGain_ = 1.0f;
    std::vector<complex_t> line_ = std::vector<complex_t>(kDelay, complex_t{0.0f, 0.0f});
};
