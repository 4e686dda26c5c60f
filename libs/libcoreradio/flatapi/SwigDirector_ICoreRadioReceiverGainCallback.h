#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverGainCallback.h"

// ICoreRadioReceiverGainCallback for hosts that cannot derive from engine classes: Execute hands every call
// to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioReceiverGainCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverGainCallback, void (*)(uint64_t, float, uint32_t)> {};
