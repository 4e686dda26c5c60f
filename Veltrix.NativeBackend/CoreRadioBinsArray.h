#pragma once

#include <cstdint>

#include "EngineArray.h"
#include "coreradiobackend.h"

namespace veltrix::native {

// Binds the generic EngineArray to the engine's byte array: the traits give it uint8_t elements
// and the CoreRadioBinsArray entry points.
struct CoreRadioBinsArrayTraits {
    using B = coreradiobackend;
    using Element = uint8_t;
    VELTRIX_ENGINE_ARRAY_ENTRIES(CoreRadioBinsArray)
};

using CoreRadioBinsArray = EngineArray<CoreRadioBinsArrayTraits>;
using CoreRadioBinsArrayEnumerator = CoreRadioBinsArray::Enumerator;

}  // namespace veltrix::native
