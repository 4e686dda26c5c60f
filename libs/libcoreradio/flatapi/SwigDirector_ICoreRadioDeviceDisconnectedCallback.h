#pragma once

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioDeviceDisconnectedCallback.h"

// ICoreRadioDeviceDisconnectedCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the host function connected with swig_connect_director, on the calling engine thread;
// with no function connected it does what the interface's own Execute does (nothing).
class SwigDirector_ICoreRadioDeviceDisconnectedCallback
    : public CoreRadioFlatDirector<ICoreRadioDeviceDisconnectedCallback, void (*)(uint32_t)> {
public:
    void Execute(uint32_t reason) override {
        if (const HostFunction host = Host()) {
            host(reason);
        } else {
            ICoreRadioDeviceDisconnectedCallback::Execute(reason);
        }
    }
};
