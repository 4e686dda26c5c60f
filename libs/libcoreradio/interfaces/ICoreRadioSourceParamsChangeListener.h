#pragma once

#include <cstdint>

// Told which device parameter the remote end changed. Registered on a source's list of this kind.
class ICoreRadioSourceParamsChangeListener {
public:
    // Which device parameter the remote end changed (0 and 10 are not sent).
    enum ParamsChangedType : uint32_t {
        ParamCenterFrequency = 1,
        ParamSampleRate = 2,
        ParamAntenna = 3,
        ParamAgcEnable = 4,
        ParamIfGainReduction = 5,
        ParamLnaState = 6,
        ParamRfNotch = 7,
        ParamDabNotch = 8,
        ParamRefClkOutput = 9,
        ParamBiasT = 11,
        ParamExclusiveControl = 12,
        ParamSetPoint = 13,
        ParamIfAgcAttack = 14,
        ParamIfAgcDecay = 15,
        ParamIfAgcDecayDelay = 16,
        ParamIfAgcDecayThreshold = 17,
        ParamHdrMode = 18,
    };

    virtual ~ICoreRadioSourceParamsChangeListener() = default;
    virtual void OnParamsChanged(ParamsChangedType type) = 0;
};
