#pragma once

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioDeviceRemoteInformationCallback.h"

// ICoreRadioDeviceRemoteInformationCallback for hosts that cannot derive from engine classes: Execute hands
// every call to the host function connected with swig_connect_director, on the calling engine thread; with no
// function connected it does what the interface's own Execute does (nothing).
class SwigDirector_ICoreRadioDeviceRemoteInformationCallback
    : public CoreRadioFlatDirector<ICoreRadioDeviceRemoteInformationCallback,
                                   void (*)(uint32_t, uint32_t, uint32_t, int32_t)> {
public:
    void Execute(uint32_t usersCount, uint32_t queuePosition, uint32_t ethernetLinkSpeed,
                 int wifiRssi) override {
        if (const HostFunction host = Host()) {
            host(usersCount, queuePosition, ethernetLinkSpeed, wifiRssi);
        } else {
            ICoreRadioDeviceRemoteInformationCallback::Execute(usersCount, queuePosition, ethernetLinkSpeed,
                                                               wifiRssi);
        }
    }
};
