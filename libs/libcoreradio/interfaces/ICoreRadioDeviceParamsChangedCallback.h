#pragma once

#include <cstdint>
#include "interfaces/CoreRadioCallbackInvoke.h"

// The device parameter that the remote end changed.
class ICoreRadioDeviceParamsChangedCallback {
public:
    // Which device parameter the remote end changed; the same numbers as the source's
    // ParamsChangedType (0 and 10 are not used).
    enum ChangedParamType : uint32_t {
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

    virtual ~ICoreRadioDeviceParamsChangedCallback() = default;
    // The default does nothing; an implementation that keeps it is treated as not reporting.
    virtual void Execute(ChangedParamType type) { CoreRadioMarkDefaultExecute(); }
};
