#include "netserver-client/netsource/CoreRadioNetworkAudioDevice.h"

CoreRadioNetworkAudioDevice::CoreRadioNetworkAudioDevice(ICoreRadioSource& source, uint32_t bufferLengthMs)
    : CoreRadioIqDeviceBase(source, bufferLengthMs) {}

CoreRadioNetworkAudioDevice::~CoreRadioNetworkAudioDevice() = default;

uint32_t CoreRadioNetworkAudioDevice::Open(const std::string& id, uint32_t option) {
    const uint32_t result = MapSourceOpenResult(_source.Open(id, option));
    if (result != kOpenSuccess) {
        return result;
    }
    const CoreRadioSourceRemoteOptions options = _source.GetRemoteOptions();
    if (!options.allowAudio) {
        _source.Close();
        return kOpenModeNotAllowed;
    }
    _multipleReceivers = options.allowVirtualReceivers;
    return kOpenSuccess;
}
