#pragma once

#include <cstdint>

// Told by the device controller about every change of the served device. The device id is always
// 0 (one device per server); the originator is the client session that made a settings change, or
// null when the change came from the controller, the server's start-up or the source.
class IDeviceControllerObserver {
public:
    virtual void DeviceParametersChanged(uint16_t deviceId, void* originator) = 0;
    virtual void DeviceSampleRateChanged(uint16_t deviceId, double rate) = 0;
    virtual void DeviceGainCorrectionChanged(uint16_t deviceId, float value) = 0;
    virtual void DeviceGainChanged(uint16_t deviceId, float gain, uint32_t value) = 0;
    virtual void DeviceOverloadChanged(uint16_t deviceId, bool overload) = 0;
    virtual void DeviceHdrEnableChanged(uint16_t deviceId, bool enabled) = 0;
    virtual void DeviceDisconnectedChanged(uint16_t deviceId) = 0;
    virtual ~IDeviceControllerObserver() = default;
};
