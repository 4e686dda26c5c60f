#pragma once

#include <cstdint>
#include <string>

#include "device/CoreRadioIqDeviceBase.h"

// The device for remote demodulated audio (device type 3) on a remote-server source. Until the remote-device
// client is part of the engine it carries the IQ device base's machinery; what is its own is the open rule:
// the source's result mapped as for every IQ device, and on success the server must allow this device's mode,
// else the source is closed again and the result is 4.
class CoreRadioNetworkAudioDevice : public CoreRadioIqDeviceBase {
public:
    static constexpr uint32_t kOpenModeNotAllowed = 4;

    CoreRadioNetworkAudioDevice(ICoreRadioSource& source, uint32_t bufferLengthMs);
    ~CoreRadioNetworkAudioDevice() override;

    uint32_t Open(const std::string& id, uint32_t option) override;
    bool GetSupportsMultipleVrx() override { return _multipleReceivers; }

private:
    bool _multipleReceivers = false;
};
