#pragma once

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverSamOffsetCallback.h"

// ICoreRadioReceiverSamOffsetCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the host function connected with swig_connect_director, on the calling engine thread;
// with no function connected it does what the interface's own Execute does (nothing).
class SwigDirector_ICoreRadioReceiverSamOffsetCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverSamOffsetCallback, void (*)(uint64_t, float)> {
public:
    void Execute(uint64_t receiverId, float offsetHz) override {
        if (const HostFunction host = Host()) {
            host(receiverId, offsetHz);
        } else {
            ICoreRadioReceiverSamOffsetCallback::Execute(receiverId, offsetHz);
        }
    }
};
