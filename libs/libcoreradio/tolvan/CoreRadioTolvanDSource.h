/*
 * Declares the answers and overrides for a receiver with three selectable inputs. The antenna
 * index links them: GetAvailableAntennas gives the names in index order, GetAntennaMax the highest
 * index usable at a frequency, and UpdateAntenna writes the choice.
 */
#pragma once

#include "tolvan/CoreRadioTolvanSourceBase.h"

// TolvanD and TolvanH (model code 2): ports A and B and a HiZ port, bias-T, RF notch and
// reference-clock output; no DAB notch.
class CoreRadioTolvanDSource : public CoreRadioTolvanSourceBase {
public:
    // A highest index, not a count: 30 MHz still allows 2, the HiZ port, and 30000001 Hz only 1.
    uint32_t GetAntennaMax(uint64_t frequency) override { return frequency <= 30000000 ? 2 : 1; }
    uint32_t GetLnaStateMax(uint64_t frequency) override;
    bool GetCanSetCenterFrequency() override { return true; }
    bool GetHasMultipleAntennas() override { return true; }
    bool GetHasBiasT() override { return true; }
    bool GetHasRefClkOutput() override { return true; }
    bool GetHasDabNotch() override { return false; }
    bool GetHasRfNotch() override { return true; }
    bool GetSupportsHdr() override { return false; }
    bool GetSupportsDiversity() override { return false; }
    bool GetHaveExclusiveControl() override { return true; }
    std::list<std::string> GetAvailableAntennas() override { return {"Port A", "Port B", "HiZ Port"}; }
    // Equals the hardware version that GetModelCodeFromVersion turns into model code 2.
    uint8_t GetHardwareModelNumber() override { return 2; }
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
