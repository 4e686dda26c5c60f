#pragma once

#include <cstdint>

#include "server/CoreRadioServerParameters.h"
#include "server/DeviceControllerClock.h"

// What a client session needs of the server core that owns it.
class IClientSessionHost {
public:
    virtual ~IClientSessionHost() = default;

    // The core's clock, on which every session time is kept (tests move it by hand).
    virtual DeviceControllerClock::Duration Now() = 0;
    // Wakes the send pass: a session has queued a frame.
    virtual void Notify() = 0;
    // The settings as they are now, copied under the core's settings lock.
    virtual CoreRadioServerParameters GetParameters() = 0;
    // The main display's format, announced in the Hello.
    virtual uint32_t GetMainDisplayFftPerSecond() = 0;
    virtual uint32_t GetMainDisplayFftSize() = 0;
};
