#pragma once

// The interface through which an engine receiver hands its audio to its device. Nothing gives the
// desktop side a sink and it makes none; a sink proxy never owns its sink.

#include <cstdint>

#include "EngineProxy.h"
#include "SwigOpaquePointers.h"
#include "coreradiobackend.h"

namespace veltrix::native {

class ICoreRadioReceiverAudioSink : public EngineProxy<ICoreRadioReceiverAudioSink> {
public:
    static constexpr const char* kClassName = "ICoreRadioReceiverAudioSink";

    ICoreRadioReceiverAudioSink(void* address, bool /*owns: never*/) : EngineProxy(address, false) {}

    // frames stereo frames of interleaved floats for the audio input.
    void OnAudioReady(uint32_t input, const SWIGTYPE_p_float* buffer, uint32_t frames) {
        coreradiobackend::ICoreRadioReceiverAudioSink_OnAudioReady(Address(), input,
                                                                   SWIGTYPE_p_float::getCPtr(buffer), frames);
    }

    static void DeleteEngineObject(void* address) {
        coreradiobackend::delete_ICoreRadioReceiverAudioSink(address);
    }
};

}  // namespace veltrix::native
