#pragma once

#include <cstdint>

#include "Veltrix.Shared/SettingsJson.h"

// One entry of the device selector, filled from the backend's device list.
class AvailableDeviceModel {
public:
    // The backend's device type numbers: 1 local IQ device, 2 network full-IQ device, 3 network
    // audio device, 4 network channel-IQ device.
    using DeviceTypeNumber = int32_t;

#define AVAILABLE_DEVICE_MODEL_PROPERTIES(X)          \
    X(settings_json::Text, DisplayName, std::nullopt) \
    X(settings_json::Text, Id, std::nullopt)          \
    X(settings_json::Text, Type, std::nullopt)        \
    X(uint32_t, Breadcrum, 0)                         \
    X(DeviceTypeNumber, DeviceType, 0)                \
    X(bool, HasSecondaryReceiver, false)              \
    X(bool, AutoDiscovered, false)                    \
    X(bool, TolvanN, false)
    AVAILABLE_DEVICE_MODEL_PROPERTIES(VELTRIX_PROPERTY_DECLARE)
};
