#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioDeviceFftCallback.h"

// ICoreRadioDeviceFftCallback for hosts that cannot derive from engine classes: Execute hands every call
// to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioDeviceFftCallback
    : public CoreRadioFlatDirector<ICoreRadioDeviceFftCallback, void (*)(void*, uint32_t)> {};
