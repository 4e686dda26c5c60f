#pragma once

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverOverloadCallback.h"

// ICoreRadioReceiverOverloadCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the host function connected with swig_connect_director, on the calling engine thread;
// with no function connected it does what the interface's own Execute does (nothing).
class SwigDirector_ICoreRadioReceiverOverloadCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverOverloadCallback, void (*)(uint64_t, unsigned int)> {
public:
    void Execute(uint64_t receiverId, bool overloaded) override {
        if (const HostFunction host = Host()) {
            host(receiverId, overloaded ? 1u : 0u);
        } else {
            ICoreRadioReceiverOverloadCallback::Execute(receiverId, overloaded);
        }
    }
};
