#pragma once

#include <cstdint>
#include "interfaces/CoreRadioCallbackInvoke.h"

// The device overload state, per receiver.
class ICoreRadioReceiverOverloadCallback {
public:
    virtual ~ICoreRadioReceiverOverloadCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(uint64_t receiverId, bool overload) { CoreRadioMarkDefaultExecute(); }
};
