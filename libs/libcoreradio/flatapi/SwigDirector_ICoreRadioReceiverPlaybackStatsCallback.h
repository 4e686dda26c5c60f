#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverPlaybackStatsCallback.h"

// ICoreRadioReceiverPlaybackStatsCallback for hosts that cannot derive from engine classes: Execute hands
// every call to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioReceiverPlaybackStatsCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverPlaybackStatsCallback,
                                   void (*)(uint64_t, uint32_t, uint32_t, unsigned int)> {};
