#pragma once

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverGainCallback.h"

// ICoreRadioReceiverGainCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the host function connected with swig_connect_director, on the calling engine thread;
// with no function connected it does what the interface's own Execute does (nothing).
class SwigDirector_ICoreRadioReceiverGainCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverGainCallback, void (*)(uint64_t, float, uint32_t)> {
public:
    void Execute(uint64_t receiverId, float gain, uint32_t gainReduction) override {
        if (const HostFunction host = Host()) {
            host(receiverId, gain, gainReduction);
        } else {
            ICoreRadioReceiverGainCallback::Execute(receiverId, gain, gainReduction);
        }
    }
};
