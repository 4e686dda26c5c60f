#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverAudioCallback.h"

// ICoreRadioReceiverAudioCallback for hosts that cannot derive from engine classes: Execute hands every call
// to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioReceiverAudioCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverAudioCallback,
                                   void (*)(uint64_t, void*, uint32_t, unsigned int)> {};
