#pragma once

#include <cstdint>

// Told that the source lost its device or connection. Registered on a source's list of this kind.
class ICoreRadioSourceDisconnectedListener {
public:
    virtual ~ICoreRadioSourceDisconnectedListener() = default;
    virtual void OnDisconnectedReady(uint32_t reason) = 0;
};
