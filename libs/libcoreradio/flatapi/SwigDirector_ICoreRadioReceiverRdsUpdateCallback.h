#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverRdsUpdateCallback.h"

// ICoreRadioReceiverRdsUpdateCallback for hosts that cannot derive from engine classes: Execute hands every
// call to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioReceiverRdsUpdateCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverRdsUpdateCallback,
                                   void (*)(uint64_t, int32_t, uint16_t, const char*, const char*,
                                            const char*, unsigned int)> {};
