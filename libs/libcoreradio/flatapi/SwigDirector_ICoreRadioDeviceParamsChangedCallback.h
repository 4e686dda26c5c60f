#pragma once

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioDeviceParamsChangedCallback.h"

// ICoreRadioDeviceParamsChangedCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the host function connected with swig_connect_director, on the calling engine thread;
// with no function connected it does what the interface's own Execute does (nothing).
class SwigDirector_ICoreRadioDeviceParamsChangedCallback
    : public CoreRadioFlatDirector<ICoreRadioDeviceParamsChangedCallback, void (*)(int32_t)> {
public:
    void Execute(ICoreRadioDeviceParamsChangedCallback::ChangedParamType which) override {
        if (const HostFunction host = Host()) {
            host(static_cast<int32_t>(which));
        } else {
            ICoreRadioDeviceParamsChangedCallback::Execute(which);
        }
    }
};
