#pragma once

#include <cstdint>
#include "interfaces/CoreRadioCallbackInvoke.h"

// A receiver's SAM carrier offset in Hz.
class ICoreRadioReceiverSamOffsetCallback {
public:
    virtual ~ICoreRadioReceiverSamOffsetCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(uint64_t receiverId, float hz) { CoreRadioMarkDefaultExecute(); }
};
