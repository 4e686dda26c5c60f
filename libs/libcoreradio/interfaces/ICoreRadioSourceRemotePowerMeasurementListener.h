#pragma once

#include <cstdint>

// Receives a remote receiver's power measurement. Registered on a source's list of this kind.
class ICoreRadioSourceRemotePowerMeasurementListener {
public:
    virtual ~ICoreRadioSourceRemotePowerMeasurementListener() = default;
    virtual void OnRemotePowerMeasurementReady(uint64_t receiverId, float value1, float value2,
                                               float value3) = 0;
};
