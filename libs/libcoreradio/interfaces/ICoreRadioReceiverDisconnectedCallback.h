#pragma once

#include <cstdint>
#include "interfaces/CoreRadioCallbackInvoke.h"

// A receiver was disconnected (no engine component calls it).
class ICoreRadioReceiverDisconnectedCallback {
public:
    virtual ~ICoreRadioReceiverDisconnectedCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(uint64_t receiverId) { CoreRadioMarkDefaultExecute(); }
};
