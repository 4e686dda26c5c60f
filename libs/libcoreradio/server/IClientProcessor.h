#pragma once

#include <cstdint>

#include "threading/CoreRadioComplex.h"

// A session's handle on the stream processor of one of its receivers.
class IClientProcessor {
public:
    enum Type : int {
        Audio = 1,
        RawIq = 2,
    };

    virtual ~IClientProcessor() = default;
    virtual int GetType() const = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Configure(double sampleRate) = 0;
    // Interleaved stereo floats, frames pairs.
    virtual void PostAudio(const float* samples, uint32_t frames) {}
    virtual void PostRawIq(const complex_t* samples, uint32_t count) {}
    virtual void SetAudioGainPercent(uint32_t percent) {}
    virtual void SetAudioCompressionEnable(bool enable) {}
};
