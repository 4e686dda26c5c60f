/*
 * Stops the IQ device before its destruction.
 */
#include "device/CoreRadioIqDevice.h"

CoreRadioIqDevice::CoreRadioIqDevice(ICoreRadioSource& source, uint32_t bufferLengthMs)
    : CoreRadioIqDeviceBase(source, bufferLengthMs) {}

CoreRadioIqDevice::~CoreRadioIqDevice() {
    // The base destructor's repeat call then returns at once.
    Shutdown();
}
