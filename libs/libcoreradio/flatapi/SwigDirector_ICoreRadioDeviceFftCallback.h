#pragma once

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioDeviceFftCallback.h"

// ICoreRadioDeviceFftCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the host function connected with swig_connect_director, on the calling engine thread;
// with no function connected it does what the interface's own Execute does (nothing).
class SwigDirector_ICoreRadioDeviceFftCallback
    : public CoreRadioFlatDirector<ICoreRadioDeviceFftCallback, void (*)(void*, uint32_t)> {
public:
    void Execute(void* line, uint32_t count) override {
        if (const HostFunction host = Host()) {
            host(line, count);
        } else {
            ICoreRadioDeviceFftCallback::Execute(line, count);
        }
    }
};
