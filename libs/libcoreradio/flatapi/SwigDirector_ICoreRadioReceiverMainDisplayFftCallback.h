#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverMainDisplayFftCallback.h"

// ICoreRadioReceiverMainDisplayFftCallback for hosts that cannot derive from engine classes: Execute hands
// every call to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioReceiverMainDisplayFftCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverMainDisplayFftCallback,
                                   void (*)(uint64_t, void*, uint32_t)> {};
