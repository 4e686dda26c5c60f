#pragma once

#include <cstdint>

#include "flatapi/CoreRadioFlatDirector.h"
#include "interfaces/ICoreRadioReceiverDisconnectedCallback.h"

// ICoreRadioReceiverDisconnectedCallback for hosts that cannot derive from engine classes: Execute hands
// every call to the connected host function (see CoreRadioFlatDirector).
class SwigDirector_ICoreRadioReceiverDisconnectedCallback
    : public CoreRadioFlatDirector<ICoreRadioReceiverDisconnectedCallback, void (*)(uint64_t)> {};
