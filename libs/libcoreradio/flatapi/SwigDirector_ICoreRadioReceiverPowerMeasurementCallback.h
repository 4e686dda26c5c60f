#pragma once

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverPowerMeasurementCallback.h"

// ICoreRadioReceiverPowerMeasurementCallback for hosts that cannot derive from engine classes: Execute hands
// every call to the host function connected with swig_connect_director, on the calling engine thread; with no
// function connected it does what the interface's own Execute does (nothing).
class SwigDirector_ICoreRadioReceiverPowerMeasurementCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverPowerMeasurementCallback,
                                   void (*)(uint64_t, float, float, float)> {
public:
    void Execute(uint64_t receiverId, float sMeter, float powerDbm, float aboveNoise) override {
        if (const HostFunction host = Host()) {
            host(receiverId, sMeter, powerDbm, aboveNoise);
        } else {
            ICoreRadioReceiverPowerMeasurementCallback::Execute(receiverId, sMeter, powerDbm, aboveNoise);
        }
    }
};
