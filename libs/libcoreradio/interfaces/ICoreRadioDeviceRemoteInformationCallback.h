#pragma once

#include <cstdint>
#include "interfaces/CoreRadioCallbackInvoke.h"

// The remote server's information, the four fields in order.
class ICoreRadioDeviceRemoteInformationCallback {
public:
    virtual ~ICoreRadioDeviceRemoteInformationCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(uint32_t value1, uint32_t value2, uint32_t value3, int value4) {
        CoreRadioMarkDefaultExecute();
    }
};
