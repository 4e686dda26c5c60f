#pragma once

#include <cstdint>

// Receives the compressed channel IQ of a remote receiver. Registered on a source's list of this kind.
class ICoreRadioSourceRemoteCompressedChannelIqListener {
public:
    virtual ~ICoreRadioSourceRemoteCompressedChannelIqListener() = default;
    virtual void OnRemoteCompressedChannelIqReady(uint64_t receiverId, uint8_t* data, uint32_t length) = 0;
};
