#pragma once

#include <cstdint>

// Receives the front end's gain report. Registered on a source's list of this kind.
class ICoreRadioSourceGainListener {
public:
    virtual ~ICoreRadioSourceGainListener() = default;
    virtual void OnGainReady(float gain, uint32_t value) = 0;
};
