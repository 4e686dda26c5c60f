#pragma once

#include <cstdint>
#include <string>
#include "interfaces/CoreRadioCallbackInvoke.h"
#include "rds/CoreRadioRdsGroupDecoder.h"

// One RDS update of a receiver, with the decoder's current texts.
class ICoreRadioReceiverRdsUpdateCallback {
public:
    virtual ~ICoreRadioReceiverRdsUpdateCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(uint64_t receiverId, CoreRadioRdsGroupDecoder::RdsUpdateType type, uint16_t piCode,
                         const std::string& programService, const std::string& radioText,
                         const std::string& programType, bool isAText) {
        CoreRadioMarkDefaultExecute();
    }
};
