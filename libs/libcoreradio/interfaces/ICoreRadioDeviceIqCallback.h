#pragma once

#include <cstdint>
#include "interfaces/CoreRadioCallbackInvoke.h"

// The device's full IQ as interleaved floats; the count is in floats.
class ICoreRadioDeviceIqCallback {
public:
    virtual ~ICoreRadioDeviceIqCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(void* samples, uint32_t floatCount) { CoreRadioMarkDefaultExecute(); }
};
