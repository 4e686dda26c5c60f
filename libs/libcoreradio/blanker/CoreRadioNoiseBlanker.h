#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "threading/CoreRadioComplex.h"

// Impulse blanker for complex samples. It follows the mean of I² + Q² with a one-pole average
// (time constant 0.1 s) and, when a sample's power departs from that mean by more than the
// threshold, zeroes four consecutive outputs. The output is the input delayed by two samples, so
// the zeroed stretch covers the two samples before the detected one, the detected sample and the
// one after it. The device runs one on its full-rate stream (wideband), a receiver one on its
// channel (narrowband).
//
// Reset and Process run on the stream's thread (or while it is stopped); the threshold may be
// written from any thread at any time and is read at each block.
class CoreRadioNoiseBlanker {
public:
    // Threshold of setting 190 (-6.5 dB).
    static constexpr float kDefaultThreshold = 0.4731513f;
    static constexpr uint32_t kMaxThresholdSetting = 200;

    CoreRadioNoiseBlanker() = default;
    CoreRadioNoiseBlanker(const CoreRadioNoiseBlanker&) = delete;
    CoreRadioNoiseBlanker& operator=(const CoreRadioNoiseBlanker&) = delete;

    // Linear power threshold of a user setting: 0..200 maps to -130..0 dB, 10^((t/200*130-130)/20);
    // settings above 200 count as 200.
    static float ThresholdFromSetting(uint32_t setting);

    // Starts again for a stream at sampleRate Hz: average 0, gain 1, the carried pair back to zero.
    // The threshold is kept. A rate that is not finite and positive is refused (false, nothing
    // changes).
    bool Reset(double sampleRate);
    // Blanks n samples in place (delayed by two samples). n == 0 does nothing.
    void Process(complex_t* samples, uint32_t n);

    void SetThresholdSetting(uint32_t setting) { SetThreshold(ThresholdFromSetting(setting)); }
    // Linear power; NaN and negative values are refused (false).
    bool SetThreshold(float linearPower);
    float GetThreshold() const { return threshold_.load(std::memory_order_relaxed); }

    double GetAveragePower() const { return averagePower_; }
    double GetSampleRate() const { return sampleRate_; }

private:
    double sampleRate_ = 0.0;
    // Positions 0 and 1: the carried pair; then the current block. Its size is its capacity.
    std::vector<complex_t> delay_;
    double averagingCoef_ = 0.0;
    double keepFactor_ = 0.0;
    double averagePower_ = 0.0;
    uint32_t holdCounter_ = 0;
    float heldGain_ = 1.0f;
    std::atomic<float> threshold_{kDefaultThreshold};
};
