#pragma once

#include <cstdint>

#include "Veltrix/Controllers/ControllerIdentifiers.h"

// A change of the host's state that every module hears about.
class IModuleControllerEvent {
public:
    enum class EventType : int32_t {
        VrxAdded = 0,
        VrxRemoved = 1,
        // A chain was started with a device.
        SourceChanged = 2,
        // A chain finished refreshing its device list; the scheduler may start its events.
        SourceReady = 3,
    };

    IModuleControllerEvent(EventType type, DeviceIdentifier deviceId) : type_(type), deviceId_(deviceId) {}

    EventType Type() const { return type_; }
    DeviceIdentifier DeviceId() const { return deviceId_; }

private:
    EventType type_;
    DeviceIdentifier deviceId_;
};
