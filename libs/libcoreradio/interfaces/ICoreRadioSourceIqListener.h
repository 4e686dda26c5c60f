#pragma once

#include <cstdint>
#include "threading/CoreRadioComplex.h"

// Receives the device's IQ samples on the source's thread. Registered on a source's list of this kind.
class ICoreRadioSourceIqListener {
public:
    virtual ~ICoreRadioSourceIqListener() = default;
    virtual void OnIqReady(complex_t* samples, uint32_t count) = 0;
};
