#pragma once

#include <cstdint>

// A row of the device's main display.
class ICoreRadioDeviceFftCallback {
public:
    virtual ~ICoreRadioDeviceFftCallback() = default;
    virtual void Execute(void* line, uint32_t width) = 0;
};
