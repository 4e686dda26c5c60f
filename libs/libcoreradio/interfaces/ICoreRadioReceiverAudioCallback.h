#pragma once

#include <cstdint>
#include "interfaces/CoreRadioCallbackInvoke.h"

// A block of a receiver's interleaved stereo audio; the count is in floats.
class ICoreRadioReceiverAudioCallback {
public:
    virtual ~ICoreRadioReceiverAudioCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(uint64_t receiverId, void* samples, uint32_t floatCount, bool muted) {
        CoreRadioMarkDefaultExecute();
    }
};
