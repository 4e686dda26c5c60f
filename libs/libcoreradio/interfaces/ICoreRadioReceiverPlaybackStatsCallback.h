#pragma once

#include <cstdint>
#include "interfaces/CoreRadioCallbackInvoke.h"

// Playback statistics of a recording, per receiver.
class ICoreRadioReceiverPlaybackStatsCallback {
public:
    virtual ~ICoreRadioReceiverPlaybackStatsCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(uint64_t receiverId, uint32_t value1, uint32_t value2, bool flag) {
        CoreRadioMarkDefaultExecute();
    }
};
