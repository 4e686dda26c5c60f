#pragma once

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverAudioFftCallback.h"

// ICoreRadioReceiverAudioFftCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the host function connected with swig_connect_director, on the calling engine thread;
// with no function connected it does what the interface's own Execute does (nothing).
class SwigDirector_ICoreRadioReceiverAudioFftCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverAudioFftCallback, void (*)(uint64_t, void*, uint32_t)> {
public:
    void Execute(uint64_t receiverId, void* line, uint32_t count) override {
        if (const HostFunction host = Host()) {
            host(receiverId, line, count);
        } else {
            ICoreRadioReceiverAudioFftCallback::Execute(receiverId, line, count);
        }
    }
};
