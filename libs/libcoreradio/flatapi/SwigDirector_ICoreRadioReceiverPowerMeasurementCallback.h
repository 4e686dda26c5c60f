#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverPowerMeasurementCallback.h"

// ICoreRadioReceiverPowerMeasurementCallback for hosts that cannot derive from engine classes: Execute hands
// every call to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioReceiverPowerMeasurementCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverPowerMeasurementCallback,
                                   void (*)(uint64_t, float, float, float)> {};
