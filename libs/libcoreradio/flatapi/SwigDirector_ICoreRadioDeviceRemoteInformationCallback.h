#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioDeviceRemoteInformationCallback.h"

// ICoreRadioDeviceRemoteInformationCallback for hosts that cannot derive from engine classes: Execute hands
// every call to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioDeviceRemoteInformationCallback
    : public CoreRadioFlatDirector<ICoreRadioDeviceRemoteInformationCallback,
                                   void (*)(uint32_t, uint32_t, uint32_t, int32_t)> {};
