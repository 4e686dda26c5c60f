#pragma once

#include "tolvan/CoreRadioTolvanSourceBase.h"

// TolvanE opened in single-tuner mode (model code 4): "Tuner 1 50 ohm", "Tuner 2 50 ohm" and the
// "HiZ Port" of tuner 1 make three antennas; choosing one of the other tuner moves the stream
// there. Bias-T exists on tuner 2 only. Diversity switches the front end to both tuners.
class CoreRadioTolvanESingleSource : public CoreRadioTolvanSourceBase {
public:
    uint32_t GetAntennaMax(uint64_t frequency) override { return frequency <= 30000000 ? 2 : 1; }
    uint32_t GetLnaStateMax(uint64_t frequency) override;
    bool GetCanSetCenterFrequency() override { return true; }
    bool GetHasMultipleAntennas() override { return true; }
    bool GetHasBiasT() override { return true; }
    bool GetHasRefClkOutput() override { return true; }
    bool GetHasDabNotch() override { return true; }
    bool GetHasRfNotch() override { return true; }
    bool GetSupportsHdr() override { return false; }
    bool GetSupportsDiversity() override { return true; }
    bool GetHaveExclusiveControl() override { return true; }
    std::list<std::string> GetAvailableAntennas() override {
        return {"Tuner 1 50 ohm", "Tuner 2 50 ohm", "HiZ Port"};
    }
    uint8_t GetHardwareModelNumber() override { return 31; }
    bool GetSupportsZeroIfMode() override { return true; }
    bool GetCanSetSampleRate() override { return true; }

protected:
    bool UpdateAntenna() override;
    bool UpdateDabNotch() override;
    bool UpdateRfNotch() override;
    bool UpdateBiasT() override;
    bool UpdateRefClkOutput() override;
    bool InitialiseDevice() override;
};
