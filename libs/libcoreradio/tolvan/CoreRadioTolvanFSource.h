/*
 * Declares the source that offers HDR; the base class asks GetSupportsHdr before it touches the
 * HDR fields while setting the sample rate. The TolvanG and, through it, the TolvanN reuse
 * everything here and replace just the model number.
 */
#pragma once

#include "tolvan/CoreRadioTolvanSourceBase.h"

// TolvanF (model code 3): antennas A, B and C, bias-T, RF and DAB notches and the HDR mode.
class CoreRadioTolvanFSource : public CoreRadioTolvanSourceBase {
public:
    // The third antenna, index 2, is offered up to and including 200 MHz; above that the highest
    // index is 1.
    uint32_t GetAntennaMax(uint64_t frequency) override { return frequency <= 200000000 ? 2 : 1; }
    uint32_t GetLnaStateMax(uint64_t frequency) override;
    bool GetCanSetCenterFrequency() override { return true; }
    bool GetHasMultipleAntennas() override { return true; }
    bool GetHasBiasT() override { return true; }
    bool GetHasRefClkOutput() override { return false; }
    bool GetHasDabNotch() override { return true; }
    bool GetHasRfNotch() override { return true; }
    bool GetSupportsHdr() override { return true; }
    bool GetSupportsDiversity() override { return false; }
    bool GetHaveExclusiveControl() override { return true; }
    std::list<std::string> GetAvailableAntennas() override { return {"Antenna A", "Antenna B", "Antenna C"}; }
    uint8_t GetHardwareModelNumber() override { return 4; }
    bool GetSupportsZeroIfMode() override { return true; }
    bool GetCanSetSampleRate() override { return true; }

protected:
    bool UpdateHdrBandwidth() override;
    bool UpdateAntenna() override;
    bool UpdateDabNotch() override;
    bool UpdateRfNotch() override;
    bool UpdateBiasT() override;
    bool InitialiseDevice() override;
};
