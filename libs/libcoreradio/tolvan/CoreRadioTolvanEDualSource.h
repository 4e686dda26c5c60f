#pragma once

#include "tolvan/CoreRadioTolvanSourceBase.h"

// TolvanE opened in dual-tuner mode (model code 5): the first client is the master on tuner 1
// (antenna choice and reference-clock output), a second one gets tuner 2 (bias-T). Both stream
// at most 2 MS/s, without zero IF or ppm correction.
class CoreRadioTolvanEDualSource : public CoreRadioTolvanSourceBase {
public:
    uint32_t GetAntennaMax(uint64_t frequency) override { return frequency <= 30000000 ? 1 : 0; }
    uint32_t GetLnaStateMax(uint64_t frequency) override;
    bool GetCanSetCenterFrequency() override { return true; }
    bool GetHasMultipleAntennas() override { return SelectedTuner() == quensa_api_Tuner_First; }
    bool GetHasBiasT() override { return SelectedTuner() == quensa_api_Tuner_Second; }
    bool GetHasRefClkOutput() override { return SelectedTuner() == quensa_api_Tuner_First; }
    bool GetHasDabNotch() override { return true; }
    bool GetHasRfNotch() override { return true; }
    bool GetSupportsHdr() override { return false; }
    bool GetSupportsDiversity() override { return false; }
    bool GetHaveExclusiveControl() override { return true; }
    std::list<std::string> GetAvailableAntennas() override { return {"Tuner 1 50 ohm", "HiZ Port"}; }
    uint8_t GetHardwareModelNumber() override { return 32; }
    bool GetSupportsZeroIfMode() override { return false; }
    bool GetCanSetSampleRate() override { return true; }
    double GetDeviceMaxSampleRate() override { return 2000000.0; }
    bool GetSupportsPpmCorrection() override { return false; }
    bool GetSupportsSecondaryDevice() override { return true; }

protected:
    bool UpdateAntenna() override;
    bool UpdateDabNotch() override;
    bool UpdateRfNotch() override;
    bool UpdateBiasT() override;
    bool UpdateRefClkOutput() override;
    bool InitialiseDevice() override;
};
