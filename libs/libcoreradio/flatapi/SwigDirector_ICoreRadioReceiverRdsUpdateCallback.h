#pragma once

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverRdsUpdateCallback.h"

// ICoreRadioReceiverRdsUpdateCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the host function connected with swig_connect_director, on the calling engine thread;
// with no function connected it does what the interface's own Execute does (nothing).
// The three texts reach the host as the buffers of the engine strings themselves,
// valid only during the call.
class SwigDirector_ICoreRadioReceiverRdsUpdateCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverRdsUpdateCallback,
                                   void (*)(uint64_t, int32_t, uint16_t, const char*, const char*,
                                            const char*, unsigned int)> {
public:
    void Execute(uint64_t receiverId, CoreRadioRdsGroupDecoder::RdsUpdateType type, uint16_t pi,
                 const std::string& programService, const std::string& radioText,
                 const std::string& programType, bool isAText) override {
        if (const HostFunction host = Host()) {
            host(receiverId, static_cast<int32_t>(type), pi, programService.c_str(), radioText.c_str(),
                 programType.c_str(), isAText ? 1u : 0u);
        } else {
            ICoreRadioReceiverRdsUpdateCallback::Execute(receiverId, type, pi, programService, radioText,
                                                         programType, isAText);
        }
    }
};
