#pragma once

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverRdsConstellationCallback.h"

// ICoreRadioReceiverRdsConstellationCallback for hosts that cannot derive from engine classes: Execute hands
// every call to the host function connected with swig_connect_director, on the calling engine thread; with no
// function connected it does what the interface's own Execute does (nothing).
class SwigDirector_ICoreRadioReceiverRdsConstellationCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverRdsConstellationCallback,
                                   void (*)(uint64_t, void*, uint32_t)> {
public:
    void Execute(uint64_t receiverId, void* points, uint32_t count) override {
        if (const HostFunction host = Host()) {
            host(receiverId, points, count);
        } else {
            ICoreRadioReceiverRdsConstellationCallback::Execute(receiverId, points, count);
        }
    }
};
