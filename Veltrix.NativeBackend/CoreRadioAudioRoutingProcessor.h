#pragma once

// The stereo routing step of an audio output (both channels, left only, right only).

#include <cstdint>

#include "EngineProxy.h"
#include "SwigOpaquePointers.h"

namespace veltrix::native {

class CoreRadioAudioRoutingProcessor : public EngineProxy<CoreRadioAudioRoutingProcessor> {
public:
    static constexpr const char* kClassName = "CoreRadioAudioRoutingProcessor";
    enum class RoutingMode : int32_t { Both = 0, Left = 1, Right = 2 };

    CoreRadioAudioRoutingProcessor();
    CoreRadioAudioRoutingProcessor(void* address, bool owns) : EngineProxy(address, owns) {}

    void SetRoutingMode(RoutingMode mode);
    void Execute(const SWIGTYPE_p_float* source, const SWIGTYPE_p_float* destination, uint32_t count);

    static void DeleteEngineObject(void* address);
};

}  // namespace veltrix::native
