#pragma once

#include <cstdint>
#include "interfaces/CoreRadioCallbackInvoke.h"

// A receiver's own row of the main display.
class ICoreRadioReceiverMainDisplayFftCallback {
public:
    virtual ~ICoreRadioReceiverMainDisplayFftCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(uint64_t receiverId, void* line, uint32_t width) { CoreRadioMarkDefaultExecute(); }
};
