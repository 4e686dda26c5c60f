#pragma once

#include <cstdint>
#include "interfaces/CoreRadioCallbackInvoke.h"

// The device lost its source.
class ICoreRadioDeviceDisconnectedCallback {
public:
    virtual ~ICoreRadioDeviceDisconnectedCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(uint32_t reason) { CoreRadioMarkDefaultExecute(); }
};
