#pragma once

#include <cstdint>
#include <vector>

#include "threading/CoreRadioBuffer.h"

// Audio AGC working in the logarithmic domain: the gain exponent g (log10 of the gain) falls with
// the attack time constant while the level is at or above the reference, stays put for the hold
// time, then rises with the release time constant. A time constant t means the log-domain error
// shrinks to a tenth in t milliseconds. The output is scaled by 1e-6 (the engine's audio level).
//
// Not thread-safe: configure and run it on one thread (the receiver's worker).
class CoreRadioAgc {
public:
    CoreRadioAgc() = default;

    // Largest maximum gain exponent kept (a gain of 10^20); larger settings are held here, since
    // 10^g beyond about 10^38 is infinite in single precision and would turn the audio into NaN.
    static constexpr float kMaxGainExponentLimit = 20.0f;

    // Stores the sample rate; the coefficients are recomputed before the next block. Rates that are
    // not finite and positive are rejected (false, nothing changes).
    bool Configure(double sampleRate);

    // Reference level setting: r = log10((level - 20) / 200 * 5 + 1). Takes effect at once.
    void SetRefLevel(uint32_t level);
    // Each stores the value and schedules a setup only when it differs from the stored one.
    // Times are in milliseconds. Values that could make the gain non-finite (NaN, infinities,
    // negative times) are rejected (false, nothing changes). The maximum gain exponent is held
    // at kMaxGainExponentLimit.
    bool SetMaxGain(float maxGainExponent);
    bool SetAttack(float milliseconds);
    bool SetRelease(float milliseconds);
    bool SetHold(float milliseconds);

    float GetRefLevel() const { return ref_; }
    float GetMaxGain() const { return maxGain_; }
    float GetAttack() const { return attack_; }
    float GetRelease() const { return release_; }
    float GetHold() const { return hold_; }
    // log10 of the current gain (for meters and tests).
    float GetGainExponent() const { return gainExp_; }

    // Gain back to 1, hold cleared.
    void Reset();
    // Levels the buffer in place.
    void Execute(CoreRadioBuffer<float>& buffer);

    // 1 - 10^(-T / (ms / 1000)) for the current sample period T; 1 for a time of 0.
    float TimeConst(float milliseconds) const;
    // Hold time in samples (integer part of (ms / 1000) / T), clamped to the int32 range.
    int32_t HoldTc(float milliseconds) const;
    void Setup();

private:
    // The level the loop compares with the reference for a sample whose level before the floor
    // is s (log10 of the scaled magnitude).
    static float LevelOf(float s);
    // The gain loop over a block when no hold time is set: e holds the logarithms of the input
    // and receives the gain exponent each sample was scaled with.
    void RunWithoutHold(float* e, size_t n, float& gain, float& lastLevel, float& lastError) const;

    int32_t holdCounter_ = 0;
    int32_t holdLength_ = 0;
    bool setupNeeded_ = false;
    float gainExp_ = 0.0f;
    float lastGain_ = 0.0f;
    float lastLevel_ = 0.0f;
    float lastError_ = 0.0f;
    float ref_ = 0.95f;
    float samplePeriod_ = 0.0f;
    float attackCoef_ = 0.0f;
    float releaseCoef_ = 0.0f;
    double sampleRate_ = 0.0;
    float attack_ = 5.0f;
    float release_ = 2000.0f;
    float maxGain_ = 8.5f;
    float hold_ = 0.0f;
    // Per-sample scratch of the block: the input's logarithms, then the gain exponents. Grows to
    // the largest block and is reused.
    std::vector<float> exponents_;
};
