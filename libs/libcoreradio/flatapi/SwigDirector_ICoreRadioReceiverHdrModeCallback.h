#pragma once

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverHdrModeCallback.h"

// ICoreRadioReceiverHdrModeCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the host function connected with swig_connect_director, on the calling engine thread;
// with no function connected it does what the interface's own Execute does (nothing).
class SwigDirector_ICoreRadioReceiverHdrModeCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverHdrModeCallback, void (*)(uint64_t, unsigned int)> {
public:
    void Execute(uint64_t receiverId, bool hdr) override {
        if (const HostFunction host = Host()) {
            host(receiverId, hdr ? 1u : 0u);
        } else {
            ICoreRadioReceiverHdrModeCallback::Execute(receiverId, hdr);
        }
    }
};
