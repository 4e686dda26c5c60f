#pragma once

#include <cstdint>
#include "interfaces/CoreRadioCallbackInvoke.h"

// A receiver's RDS constellation points.
class ICoreRadioReceiverRdsConstellationCallback {
public:
    virtual ~ICoreRadioReceiverRdsConstellationCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(uint64_t receiverId, void* points, uint32_t count) { CoreRadioMarkDefaultExecute(); }
};
