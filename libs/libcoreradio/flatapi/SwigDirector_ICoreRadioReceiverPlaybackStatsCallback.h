#pragma once

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverPlaybackStatsCallback.h"

// ICoreRadioReceiverPlaybackStatsCallback for hosts that cannot derive from engine classes: Execute hands
// every call to the host function connected with swig_connect_director, on the calling engine thread; with no
// function connected it does what the interface's own Execute does (nothing).
class SwigDirector_ICoreRadioReceiverPlaybackStatsCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverPlaybackStatsCallback,
                                   void (*)(uint64_t, uint32_t, uint32_t, unsigned int)> {
public:
    void Execute(uint64_t receiverId, uint32_t lengthSeconds, uint32_t positionSeconds, bool ended) override {
        if (const HostFunction host = Host()) {
            host(receiverId, lengthSeconds, positionSeconds, ended ? 1u : 0u);
        } else {
            ICoreRadioReceiverPlaybackStatsCallback::Execute(receiverId, lengthSeconds, positionSeconds,
                                                             ended);
        }
    }
};
