#pragma once

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverAudioCallback.h"

// ICoreRadioReceiverAudioCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the host function connected with swig_connect_director, on the calling engine thread;
// with no function connected it does what the interface's own Execute does (nothing).
class SwigDirector_ICoreRadioReceiverAudioCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverAudioCallback,
                                   void (*)(uint64_t, void*, uint32_t, unsigned int)> {
public:
    void Execute(uint64_t receiverId, void* samples, uint32_t count, bool muted) override {
        if (const HostFunction host = Host()) {
            host(receiverId, samples, count, muted ? 1u : 0u);
        } else {
            ICoreRadioReceiverAudioCallback::Execute(receiverId, samples, count, muted);
        }
    }
};
