#pragma once

#include "tolvan/CoreRadioTolvanFSource.h"

// TolvanG (model code 7): a TolvanF under its own model number.
class CoreRadioTolvanGSource : public CoreRadioTolvanFSource {
public:
    uint8_t GetHardwareModelNumber() override { return 7; }
};
