#pragma once

#include <cstdint>

// Receives compressed audio packets of a remote receiver. Registered on a source's list of this kind.
class ICoreRadioSourceRemoteAudioListener {
public:
    virtual ~ICoreRadioSourceRemoteAudioListener() = default;
    virtual void OnRemoteAudioReady(uint64_t receiverId, uint8_t* packet, uint32_t length) = 0;
};
