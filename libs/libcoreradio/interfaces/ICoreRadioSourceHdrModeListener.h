#pragma once

#include <cstdint>

// Receives the front end's HDR mode. Registered on a source's list of this kind.
class ICoreRadioSourceHdrModeListener {
public:
    virtual ~ICoreRadioSourceHdrModeListener() = default;
    virtual void OnHdrModeReady(bool enabled) = 0;
};
