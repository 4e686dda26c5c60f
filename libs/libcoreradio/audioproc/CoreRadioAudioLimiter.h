#pragma once

#include <cstdint>
#include <vector>

#include "threading/CoreRadioBuffer.h"

// Peak limiter with a 40-sample look-ahead: the output is the input delayed by 40 samples, divided
// by a smoothed envelope that follows the peaks of the undelayed input above the ceiling (1e-5, the
// engine's audio ceiling, unless constructed with another). After a peak that reaches it the envelope holds
// for 7.25 ms, then halves every 10 ms until a peak reaches it again (or it is back at the ceiling).
//
// A stereo pair goes through one limiter: one envelope follows the louder of the two channels and
// divides both, so that the pair is scaled alike and the balance between them (a channel that is
// silent, or quieter than the other) survives the limiting.
//
// Not thread-safe: configure and run it on one thread (the receiver's worker).
class CoreRadioAudioLimiter {
public:
    static constexpr uint32_t kLookAhead = 40;
    static constexpr float kThreshold = 1.0e-5f;

    explicit CoreRadioAudioLimiter(float ceiling = kThreshold) : ceiling_(ceiling) {}
    ~CoreRadioAudioLimiter() = default;
    CoreRadioAudioLimiter(const CoreRadioAudioLimiter&) = delete;
    CoreRadioAudioLimiter& operator=(const CoreRadioAudioLimiter&) = delete;

    // Stores the sample rate; the setup runs before the next block. Rates that are not finite and
    // positive are rejected (false, nothing changes).
    bool Configure(double sampleRate);
    // Decay factor, hold length and envelope from the stored rate; the divisor keeps its value.
    void Setup();
    // Limits the first count samples of the buffer in place (count 0: the whole buffer; a count
    // larger than the buffer is cut to the buffer's length).
    void Execute(CoreRadioBuffer<float>& buffer, uint32_t count = 0);
    // Limits the first count samples of both channels in place with one envelope, the larger of
    // |left| and |right| (count 0: the shorter buffer's length; a larger count is cut to it).
    void Execute(CoreRadioBuffer<float>& left, CoreRadioBuffer<float>& right, uint32_t count = 0);

    int32_t GetHoldLength() const { return holdLength_; }
    float GetDecayFactor() const { return decay_; }
    float GetCeiling() const { return ceiling_; }

private:
    void Run(float* const* channels, size_t channelCount, uint32_t count);

    int32_t holdCounter_ = 0;
    int32_t holdLength_ = 0;
    float envelope_ = 1.0f;
    float divisor_ = 1.0f;
    float decay_ = 1.0f;
    std::vector<float> line_;
    // The right channel's look-ahead line; stale after a mono block, when it is refilled from the
    // left line so that the first stereo block does not play old right-channel samples.
    std::vector<float> rightLine_;
    bool rightLineCurrent_ = false;
    bool setupNeeded_ = false;
    double sampleRate_ = 0.0;
    float ceiling_ = kThreshold;
};
