#pragma once

#include "tolvan/CoreRadioTolvanBSource.h"

// TolvanC (model code 6): the TolvanB's controls; its lowest LNA band ends at 50 MHz.
class CoreRadioTolvanCSource : public CoreRadioTolvanBSource {
public:
    uint32_t GetLnaStateMax(uint64_t frequency) override { return LnaStateMax(frequency, 50000000); }
    uint8_t GetHardwareModelNumber() override { return 6; }
};
