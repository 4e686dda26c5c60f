#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioDeviceNetworkStatisticsCallback.h"

// ICoreRadioDeviceNetworkStatisticsCallback for hosts that cannot derive from engine classes: Execute hands
// every call to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioDeviceNetworkStatisticsCallback
    : public CoreRadioFlatDirector<ICoreRadioDeviceNetworkStatisticsCallback, void (*)(uint64_t, uint32_t)> {
};
