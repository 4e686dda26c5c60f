#pragma once

#include <cstdint>
#include "threading/CoreRadioComplex.h"

// Receives the channel IQ of a remote receiver. Registered on a source's list of this kind.
class ICoreRadioSourceRemoteChannelIqListener {
public:
    virtual ~ICoreRadioSourceRemoteChannelIqListener() = default;
    virtual void OnRemoteChannelIqReady(uint64_t receiverId, complex_t* samples, uint32_t count) = 0;
};
