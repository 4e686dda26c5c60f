/*
 * Gives the shared engine array template its float version, through a traits struct with the
 * element type and the binding entries.
 */
#pragma once

#include <cstdint>

#include "EngineArray.h"
#include "coreradiobackend.h"

namespace veltrix::native {

struct CoreRadioFloatArrayTraits {
    using B = coreradiobackend;
    using Element = float;
    VELTRIX_ENGINE_ARRAY_ENTRIES(CoreRadioFloatArray)
};

using CoreRadioFloatArray = EngineArray<CoreRadioFloatArrayTraits>;
using CoreRadioFloatArrayEnumerator = CoreRadioFloatArray::Enumerator;

}  // namespace veltrix::native
