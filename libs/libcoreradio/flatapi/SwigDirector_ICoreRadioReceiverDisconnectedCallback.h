#pragma once

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverDisconnectedCallback.h"

// ICoreRadioReceiverDisconnectedCallback for hosts that cannot derive from engine classes: Execute hands
// every call to the host function connected with swig_connect_director, on the calling engine thread; with no
// function connected it does what the interface's own Execute does (nothing).
class SwigDirector_ICoreRadioReceiverDisconnectedCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverDisconnectedCallback, void (*)(uint64_t)> {
public:
    void Execute(uint64_t receiverId) override {
        if (const HostFunction host = Host()) {
            host(receiverId);
        } else {
            ICoreRadioReceiverDisconnectedCallback::Execute(receiverId);
        }
    }
};
