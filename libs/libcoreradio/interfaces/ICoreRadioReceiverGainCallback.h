#pragma once

#include <cstdint>
#include "interfaces/CoreRadioCallbackInvoke.h"

// The device gain report, per receiver.
class ICoreRadioReceiverGainCallback {
public:
    virtual ~ICoreRadioReceiverGainCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(uint64_t receiverId, float gain, uint32_t value) { CoreRadioMarkDefaultExecute(); }
};
