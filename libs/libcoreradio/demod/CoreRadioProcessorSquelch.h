#pragma once

#include <atomic>
#include <cstdint>

#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

// The squelch of the AM, NFM, SAM and SSB processors. The decision is made afresh for every
// block from that block's RMS level in dBm: closed when the threshold lies strictly above the
// level (a level equal to the threshold leaves it open). While enabled and closed the block's
// audio is scaled by 1e-15, not zeroed. No averaging across blocks, no hysteresis.
//
// Enable and threshold are set from control threads while the worker measures; every field is
// atomic. A threshold that is not a number is refused.
class CoreRadioProcessorSquelch {
public:
    static constexpr float kDefaultThreshold = -80.0f;
    static constexpr double kMuteFactor = 1e-15;

    // Stores the flag and clears muted.
    void SetEnable(bool enable);
    // Stores the threshold (dBm) if it differs; NaN is ignored.
    void SetThreshold(float dbm);

    bool IsEnabled() const { return enable_.load(std::memory_order_acquire); }
    float GetThreshold() const { return threshold_.load(std::memory_order_acquire); }
    bool IsClosed() const { return closed_.load(std::memory_order_acquire); }
    bool IsMuted() const { return muted_.load(std::memory_order_acquire); }

    // Before demodulation: when enabled, measures the block (count samples, device gain
    // correction in dB) and decides closed. Returns whether the squelch was enabled for this block;
    // pass that to Apply so that one block sees one decision.
    bool Measure(const CoreRadioBuffer<complex_t>& block, uint64_t count, float gainCorrection);
    // After demodulation: when the block was measured, muted = closed, and a muted block's first
    // count audio samples are scaled by 1e-15.
    void Apply(bool measured, CoreRadioBuffer<float>& audio, uint64_t count);

private:
    std::atomic<bool> enable_{false};
    std::atomic<float> threshold_{kDefaultThreshold};
    std::atomic<bool> closed_{false};
    std::atomic<bool> muted_{false};
};
