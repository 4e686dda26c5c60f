#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverWfmStereoCallback.h"

// ICoreRadioReceiverWfmStereoCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioReceiverWfmStereoCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverWfmStereoCallback, void (*)(uint64_t, unsigned int)> {};
