#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverMpxFftCallback.h"

// ICoreRadioReceiverMpxFftCallback for hosts that cannot derive from engine classes: Execute hands every call
// to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioReceiverMpxFftCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverMpxFftCallback, void (*)(uint64_t, void*, uint32_t)> {};
