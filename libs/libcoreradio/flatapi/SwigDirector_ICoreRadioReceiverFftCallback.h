#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverFftCallback.h"

// ICoreRadioReceiverFftCallback for hosts that cannot derive from engine classes: Execute hands every call
// to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioReceiverFftCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverFftCallback, void (*)(uint64_t, void*, uint32_t)> {};
