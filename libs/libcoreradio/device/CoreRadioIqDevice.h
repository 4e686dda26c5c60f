#pragma once

#include <cstdint>

#include "device/CoreRadioIqDeviceBase.h"

// The local IQ device (device type 1): a front end or an IQ recording, driven entirely by the IQ
// device base. The two kinds of source differ only through their answers: a recording asks for
// blocking input, so every producer on the device's path waits for room and no sample of the
// file is lost; a front end drops samples rather than stall its stream.
class CoreRadioIqDevice : public CoreRadioIqDeviceBase {
public:
    CoreRadioIqDevice(ICoreRadioSource& source, uint32_t bufferLengthMs);
    ~CoreRadioIqDevice() override;

    bool GetCanSetCenterFrequency() override { return true; }
};
