#pragma once

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioDeviceIqCallback.h"

// ICoreRadioDeviceIqCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the host function connected with swig_connect_director, on the calling engine thread;
// with no function connected it does what the interface's own Execute does (nothing).
class SwigDirector_ICoreRadioDeviceIqCallback
    : public CoreRadioFlatDirector<ICoreRadioDeviceIqCallback, void (*)(void*, uint32_t)> {
public:
    void Execute(void* samples, uint32_t count) override {
        if (const HostFunction host = Host()) {
            host(samples, count);
        } else {
            ICoreRadioDeviceIqCallback::Execute(samples, count);
        }
    }
};
