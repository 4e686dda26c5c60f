/*
 * Declares a source with fixed answers about its abilities and four overrides that write its
 * switches. The LNA limit is a static function, so the TolvanC and TolvanE sources can share its
 * table, and TolvanC passes its own band edge.
 */
#pragma once

#include "tolvan/CoreRadioTolvanSourceBase.h"

// TolvanB (model code 1): one antenna input, bias-T, RF and DAB notches.
class CoreRadioTolvanBSource : public CoreRadioTolvanSourceBase {
public:
    // Highest LNA state of the TolvanB's tuner: lowBandEdge is where its lowest band ends.
    static uint32_t LnaStateMax(uint64_t frequency, uint64_t lowBandEdge = 60000000);

    uint32_t GetAntennaMax(uint64_t frequency) override { return 0; }
    // Uses the default edge of 60 MHz: 55 MHz gives 6 here, but 9 with an edge of 50 MHz.
    uint32_t GetLnaStateMax(uint64_t frequency) override { return LnaStateMax(frequency); }
    bool GetCanSetCenterFrequency() override { return true; }
    bool GetHasMultipleAntennas() override { return false; }
    bool GetHasBiasT() override { return true; }
    bool GetHasRefClkOutput() override { return false; }
    bool GetHasDabNotch() override { return true; }
    bool GetHasRfNotch() override { return true; }
    bool GetSupportsHdr() override { return false; }
    bool GetSupportsDiversity() override { return false; }
    bool GetHaveExclusiveControl() override { return true; }
    std::list<std::string> GetAvailableAntennas() override { return {}; }
    // Equals the hardware version that GetModelCodeFromVersion turns into model code 1.
    uint8_t GetHardwareModelNumber() override { return 255; }
    bool GetSupportsZeroIfMode() override { return true; }
    bool GetCanSetSampleRate() override { return true; }

protected:
    bool UpdateDabNotch() override;
    bool UpdateRfNotch() override;
    bool UpdateBiasT() override;
    bool InitialiseDevice() override;
};
