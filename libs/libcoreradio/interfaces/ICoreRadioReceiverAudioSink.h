#pragma once

#include <cstdint>

#include "interfaces/CoreRadioTypes.h"

// Where a receiver's audio goes when no internal audio function is set: its device, which passes
// it on to its audio function. Not deleted through this interface.
class ICoreRadioReceiverAudioSink {
public:
    // frames: stereo frames (two floats each, left then right).
    virtual void OnAudioReady(audioinput_t inputId, float* samples, uint32_t frames) = 0;

protected:
    ~ICoreRadioReceiverAudioSink() = default;
};
