#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverAudioFftCallback.h"

// ICoreRadioReceiverAudioFftCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioReceiverAudioFftCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverAudioFftCallback, void (*)(uint64_t, void*, uint32_t)> {
};
