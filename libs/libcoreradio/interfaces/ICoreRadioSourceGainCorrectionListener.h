#pragma once

#include <cstdint>

// Receives the front end's gain correction in dB. Registered on a source's list of this kind.
class ICoreRadioSourceGainCorrectionListener {
public:
    virtual ~ICoreRadioSourceGainCorrectionListener() = default;
    virtual void OnGainCorrectionReady(float db) = 0;
};
