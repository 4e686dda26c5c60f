#pragma once

#include <cstdint>
#include "interfaces/CoreRadioCallbackInvoke.h"

// A receiver's WFM stereo pilot state.
class ICoreRadioReceiverWfmStereoCallback {
public:
    virtual ~ICoreRadioReceiverWfmStereoCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(uint64_t receiverId, bool stereo) { CoreRadioMarkDefaultExecute(); }
};
