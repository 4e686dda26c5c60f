#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverRdsConstellationCallback.h"

// ICoreRadioReceiverRdsConstellationCallback for hosts that cannot derive from engine classes: Execute hands
// every call to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioReceiverRdsConstellationCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverRdsConstellationCallback,
                                   void (*)(uint64_t, void*, uint32_t)> {};
