#pragma once

#include <cstdint>
#include "interfaces/CoreRadioCallbackInvoke.h"

// A receiver's three measured power values.
class ICoreRadioReceiverPowerMeasurementCallback {
public:
    virtual ~ICoreRadioReceiverPowerMeasurementCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(uint64_t receiverId, float value1, float value2, float value3) {
        CoreRadioMarkDefaultExecute();
    }
};
