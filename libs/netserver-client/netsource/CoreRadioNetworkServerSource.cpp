#include "netserver-client/netsource/CoreRadioNetworkServerSource.h"

#include <cctype>

CoreRadioNetworkServerSource::CoreRadioNetworkServerSource()
    : CoreRadioWorkerThread("CoreRadioNetworkServerSource") {}

CoreRadioNetworkServerSource::~CoreRadioNetworkServerSource() {
    StopWorkerThread();
}

bool CoreRadioNetworkServerSource::HasNetworkAddress(const std::string& id) {
    const std::string address = id.substr(0, id.find(';'));
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= address.size()) {
        return false;
    }
    const std::string port = address.substr(colon + 1);
    if (port.size() > 5) {
        return false;
    }
    uint32_t value = 0;
    for (char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

bool CoreRadioNetworkServerSource::Enumerate(CoreRadioDeviceList& devices, bool discover) {
    return !devices.empty();
}

uint32_t CoreRadioNetworkServerSource::Open(const std::string& id, uint32_t option) {
    if (_open) {
        return kOpenAlreadyOpen;
    }
    if (!HasNetworkAddress(id)) {
        return kOpenNoAddress;
    }
    // No remote-device client in this build: the server cannot be reached.
    return kOpenNotAccepted;
}

bool CoreRadioNetworkServerSource::Close() {
    _open = false;
    return true;
}

bool CoreRadioNetworkServerSource::Start() {
    return false;
}

bool CoreRadioNetworkServerSource::Stop() {
    return false;
}
