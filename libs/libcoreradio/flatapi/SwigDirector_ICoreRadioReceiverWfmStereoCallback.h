#pragma once

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverWfmStereoCallback.h"

// ICoreRadioReceiverWfmStereoCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the host function connected with swig_connect_director, on the calling engine thread;
// with no function connected it does what the interface's own Execute does (nothing).
class SwigDirector_ICoreRadioReceiverWfmStereoCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverWfmStereoCallback, void (*)(uint64_t, unsigned int)> {
public:
    void Execute(uint64_t receiverId, bool stereo) override {
        if (const HostFunction host = Host()) {
            host(receiverId, stereo ? 1u : 0u);
        } else {
            ICoreRadioReceiverWfmStereoCallback::Execute(receiverId, stereo);
        }
    }
};
