#pragma once

#include <cstdint>

#include "threading/CoreRadioComplex.h"

// Receives the served device's IQ blocks from the device controller, on the source's thread.
class IRadioDeviceIqListener {
public:
    virtual ~IRadioDeviceIqListener() = default;
    virtual void ProcessIq(uint16_t deviceId, complex_t* samples, uint32_t count) = 0;
};

// Marks an object that hands out the served device's IQ blocks.
class IRadioDeviceIqProvider {
public:
    virtual ~IRadioDeviceIqProvider() = default;
};
