#pragma once

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioDeviceNetworkStatisticsCallback.h"

// ICoreRadioDeviceNetworkStatisticsCallback for hosts that cannot derive from engine classes: Execute hands
// every call to the host function connected with swig_connect_director, on the calling engine thread; with no
// function connected it does what the interface's own Execute does (nothing).
class SwigDirector_ICoreRadioDeviceNetworkStatisticsCallback
    : public CoreRadioFlatDirector<ICoreRadioDeviceNetworkStatisticsCallback, void (*)(uint64_t, uint32_t)> {
public:
    void Execute(uint64_t bitrate, uint32_t roundTripTime) override {
        if (const HostFunction host = Host()) {
            host(bitrate, roundTripTime);
        } else {
            ICoreRadioDeviceNetworkStatisticsCallback::Execute(bitrate, roundTripTime);
        }
    }
};
