#pragma once

#include <cstdint>

// Receives a remote receiver's main display rows. Registered on a source's list of this kind.
class ICoreRadioSourceRemoteMainDisplayListener {
public:
    virtual ~ICoreRadioSourceRemoteMainDisplayListener() = default;
    virtual void OnRemoteMainDisplayReady(uint64_t receiverId, uint8_t* row, uint32_t length) = 0;
};
