#include "tolvan/CoreRadioTolvanSourceBase.h"

CoreRadioTolvanSourceBase* CoreRadioTolvanSourceBase::Activate(const std::string& kind, uint32_t modelCode) {
    return new CoreRadioTolvanSourceBase(modelCode);
}

CoreRadioTolvanSourceBase::CoreRadioTolvanSourceBase(uint32_t modelCode)
    : CoreRadioWorkerThread("CoreRadioTolvanSourceBase"), _modelCode(modelCode) {}

CoreRadioTolvanSourceBase::~CoreRadioTolvanSourceBase() {
    StopWorkerThread();
}

bool CoreRadioTolvanSourceBase::Enumerate(CoreRadioDeviceList& devices, bool discover) {
    return false;
}

uint32_t CoreRadioTolvanSourceBase::Open(const std::string& id, uint32_t option) {
    if (_open) {
        return kOpenAlreadyOpen;
    }
    // Without a device service no front end can be selected.
    return kOpenFailed;
}

bool CoreRadioTolvanSourceBase::Close() {
    _open = false;
    return true;
}

bool CoreRadioTolvanSourceBase::Start() {
    return false;
}

bool CoreRadioTolvanSourceBase::Stop() {
    return false;
}
