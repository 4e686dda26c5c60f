#pragma once

// Limits of the client's parameters: the checks run before a tuner starts, and the largest LNA
// state a running tuner accepts, which depends on the model and the RF band.

#include <cstdint>

#include "tolvan/quensa_api/src/quensa_api_types.h"

class quensa_apiService_tolvan_log;

// What the checks need of the receiver they run for. The logger and the error record may be null.
struct tolvan_LimitContext {
    uint8_t hwVersion = 0;
    uint32_t tolvanEMode = 0;
    quensa_apiService_tolvan_log* log = nullptr;
    quensa_api_TimedErrorInfoT* lastError = nullptr;
};

// 0, or 3 (quensa_api_OutOfRange) for the first field out of its limits, which is logged at
// level 3 and recorded as the last error. The parameters are not changed.
uint32_t checkDeviceParamLimits(const tolvan_LimitContext& context, const quensa_api_DevParamsT& params);
// tuner: 2 for tuner B, anything else for tuner A; it only appears in the messages.
uint32_t checkTunerParamLimits(const tolvan_LimitContext& context, const quensa_api_RxChannelParamsT& params,
                               uint32_t tuner);

// The LNA-state limit while a tuner runs. The gain step of an update with the AGC on and the
// gain setter differ: only the setter knows the HDR limit, and only the setter restricts the
// models outside the known ones to three states.
enum class tolvan_LnaCheck { GainStep, SetGr };

struct tolvan_LnaQuery {
    uint8_t hwVersion = 0;
    uint32_t bandType = 0;  // 0 below 60 MHz ... 5 for 1000-2000 MHz
    double rfHz = 0.0;      // decides within a band for the TolvanF family and the TolvanC
    uint32_t tuner = 1;
    uint32_t amPortSel = 0;  // TolvanD amPortSel, or TolvanE tuner1AmPortSel
    bool hdr = false;        // TolvanF family HDR mode
};

uint32_t tolvan_MaxLnaState(const tolvan_LnaQuery& query, tolvan_LnaCheck check);
// The LNA-state limit of the start check, by model alone.
uint32_t tolvan_MaxLnaStateAtStart(uint8_t hwVersion);
bool tolvan_IsTolvanFFamily(uint8_t hwVersion);
