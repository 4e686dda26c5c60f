#pragma once

#include <cstdint>
#include "interfaces/CoreRadioCallbackInvoke.h"

// The network link statistics, the two fields in order.
class ICoreRadioDeviceNetworkStatisticsCallback {
public:
    virtual ~ICoreRadioDeviceNetworkStatisticsCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(uint64_t receivedRate, uint32_t roundTripTime) { CoreRadioMarkDefaultExecute(); }
};
