#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverSamOffsetCallback.h"

// ICoreRadioReceiverSamOffsetCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioReceiverSamOffsetCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverSamOffsetCallback, void (*)(uint64_t, float)> {};
