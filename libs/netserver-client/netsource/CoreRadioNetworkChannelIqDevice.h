#pragma once

#include <cstdint>
#include <string>

#include "device/CoreRadioIqDeviceBase.h"

// The device for remote per-receiver channel IQ (device type 4) on a remote-server source. Until the
// remote-device client is part of the engine it carries the IQ device base's machinery; what is its own is
// the open rule: the source's result mapped as for every IQ device, and on success the server must allow this
// device's mode, else the source is closed again and the result is 3.
class CoreRadioNetworkChannelIqDevice : public CoreRadioIqDeviceBase {
public:
    static constexpr uint32_t kOpenModeNotAllowed = 3;

    CoreRadioNetworkChannelIqDevice(ICoreRadioSource& source, uint32_t bufferLengthMs);
    ~CoreRadioNetworkChannelIqDevice() override;

    uint32_t Open(const std::string& id, uint32_t option) override;
    bool GetSupportsMultipleVrx() override { return _multipleReceivers; }

private:
    bool _multipleReceivers = false;
};
