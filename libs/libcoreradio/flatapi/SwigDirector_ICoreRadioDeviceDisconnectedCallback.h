#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioDeviceDisconnectedCallback.h"

// ICoreRadioDeviceDisconnectedCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioDeviceDisconnectedCallback
    : public CoreRadioFlatDirector<ICoreRadioDeviceDisconnectedCallback, void (*)(uint32_t)> {};
