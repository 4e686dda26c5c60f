#pragma once

#include "tolvan/CoreRadioTolvanGSource.h"

// TolvanN (model code 8): a TolvanG under its own model number.
class CoreRadioTolvanNSource : public CoreRadioTolvanGSource {
public:
    uint8_t GetHardwareModelNumber() override { return 5; }
};
