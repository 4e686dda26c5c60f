#pragma once

#include <cstdint>
#include "interfaces/CoreRadioCallbackInvoke.h"

// A row of the device's main display (the device stores it; no engine component calls it).
class ICoreRadioDeviceFftCallback {
public:
    virtual ~ICoreRadioDeviceFftCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(void* line, uint32_t width) { CoreRadioMarkDefaultExecute(); }
};
