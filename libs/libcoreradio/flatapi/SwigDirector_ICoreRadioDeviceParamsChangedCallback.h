#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioDeviceParamsChangedCallback.h"

// ICoreRadioDeviceParamsChangedCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioDeviceParamsChangedCallback
    : public CoreRadioFlatDirector<ICoreRadioDeviceParamsChangedCallback, void (*)(int32_t)> {};
