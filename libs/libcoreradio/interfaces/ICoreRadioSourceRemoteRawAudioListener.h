#pragma once

#include <cstdint>

// Receives uncompressed audio of a remote receiver. Registered on a source's list of this kind.
class ICoreRadioSourceRemoteRawAudioListener {
public:
    virtual ~ICoreRadioSourceRemoteRawAudioListener() = default;
    virtual void OnRemoteRawAudioReady(uint64_t receiverId, int16_t* samples, uint32_t count) = 0;
};
