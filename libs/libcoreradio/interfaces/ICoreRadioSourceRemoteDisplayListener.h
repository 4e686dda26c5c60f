#pragma once

#include <cstdint>

// Receives display rows computed by a remote server. Registered on a source's list of this kind.
class ICoreRadioSourceRemoteDisplayListener {
public:
    virtual ~ICoreRadioSourceRemoteDisplayListener() = default;
    virtual void OnRemoteDisplayReady(uint8_t* row, uint32_t length) = 0;
};
