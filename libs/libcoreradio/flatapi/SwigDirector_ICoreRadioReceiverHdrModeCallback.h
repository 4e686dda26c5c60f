#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverHdrModeCallback.h"

// ICoreRadioReceiverHdrModeCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioReceiverHdrModeCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverHdrModeCallback, void (*)(uint64_t, unsigned int)> {};
