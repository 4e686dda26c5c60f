#pragma once

#include <cstdint>
#include "interfaces/CoreRadioCallbackInvoke.h"

// A receiver's multiplex spectrum row.
class ICoreRadioReceiverMpxFftCallback {
public:
    virtual ~ICoreRadioReceiverMpxFftCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(uint64_t receiverId, void* line, uint32_t width) { CoreRadioMarkDefaultExecute(); }
};
