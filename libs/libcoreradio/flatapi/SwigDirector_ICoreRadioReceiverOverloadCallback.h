#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverOverloadCallback.h"

// ICoreRadioReceiverOverloadCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioReceiverOverloadCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverOverloadCallback, void (*)(uint64_t, unsigned int)> {};
