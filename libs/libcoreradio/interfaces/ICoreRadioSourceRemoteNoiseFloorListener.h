#pragma once

#include <cstdint>

// Receives a remote receiver's noise floor. Registered on a source's list of this kind.
class ICoreRadioSourceRemoteNoiseFloorListener {
public:
    virtual ~ICoreRadioSourceRemoteNoiseFloorListener() = default;
    virtual void OnRemoteNoiseFloorReady(uint64_t receiverId, float floor, uint32_t width) = 0;
};
