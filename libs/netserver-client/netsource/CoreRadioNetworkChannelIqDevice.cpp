#include "netserver-client/netsource/CoreRadioNetworkChannelIqDevice.h"

CoreRadioNetworkChannelIqDevice::CoreRadioNetworkChannelIqDevice(ICoreRadioSource& source,
                                                                 uint32_t bufferLengthMs)
    : CoreRadioIqDeviceBase(source, bufferLengthMs) {}

CoreRadioNetworkChannelIqDevice::~CoreRadioNetworkChannelIqDevice() = default;

uint32_t CoreRadioNetworkChannelIqDevice::Open(const std::string& id, uint32_t option) {
    const uint32_t result = MapSourceOpenResult(_source.Open(id, option));
    if (result != kOpenSuccess) {
        return result;
    }
    const CoreRadioSourceRemoteOptions options = _source.GetRemoteOptions();
    if (!options.allowChannelIq) {
        _source.Close();
        return kOpenModeNotAllowed;
    }
    _multipleReceivers = options.allowVirtualReceivers;
    return kOpenSuccess;
}
