#pragma once

#include <cstdint>
#include <string>

#include "rds/CoreRadioRdsGroupDecoder.h"

// One RDS update as the receivers, the flat entry points and the network protocol carry it; built
// from the group decoder's six callback arguments in the same order.
struct CoreRadioRdsGroupDecoderUpdate {
    CoreRadioRdsGroupDecoder::RdsUpdateType _updateType = CoreRadioRdsGroupDecoder::RdsUpdateType::Reset;
    uint32_t _piCode = 0;         // the 16-bit PI
    std::string _programService;  // PS text
    std::string _radioText;       // RT text
    std::string _programType;     // PTY name
    bool _isAText = false;        // RadioText A/B flag bit as received
};
