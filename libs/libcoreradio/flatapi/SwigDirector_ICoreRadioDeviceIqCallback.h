#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioDeviceIqCallback.h"

// ICoreRadioDeviceIqCallback for hosts that cannot derive from engine classes: Execute hands every call
// to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioDeviceIqCallback
    : public CoreRadioFlatDirector<ICoreRadioDeviceIqCallback, void (*)(void*, uint32_t)> {};
