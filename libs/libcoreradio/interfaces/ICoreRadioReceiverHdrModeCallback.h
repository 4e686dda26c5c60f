#pragma once

#include <cstdint>
#include "interfaces/CoreRadioCallbackInvoke.h"

// The device HDR mode, per receiver.
class ICoreRadioReceiverHdrModeCallback {
public:
    virtual ~ICoreRadioReceiverHdrModeCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(uint64_t receiverId, bool enabled) { CoreRadioMarkDefaultExecute(); }
};
