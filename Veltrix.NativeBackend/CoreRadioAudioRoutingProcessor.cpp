/*
 * Creates, configures and runs the engine's routing step through its coreradiobackend entry
 * points. The constructor's proxy owns its engine object, and DeleteEngineObject is the matching
 * release.
 */
#include "CoreRadioAudioRoutingProcessor.h"

#include "coreradiobackend.h"

namespace veltrix::native {

using B = coreradiobackend;

CoreRadioAudioRoutingProcessor::CoreRadioAudioRoutingProcessor()
    : EngineProxy(B::new_CoreRadioAudioRoutingProcessor(), true) {}

void CoreRadioAudioRoutingProcessor::DeleteEngineObject(void* address) {
    B::delete_CoreRadioAudioRoutingProcessor(address);
}

void CoreRadioAudioRoutingProcessor::SetRoutingMode(RoutingMode mode) {
    B::CoreRadioAudioRoutingProcessor_SetRoutingMode(Address(), static_cast<int32_t>(mode));
}

void CoreRadioAudioRoutingProcessor::Execute(const SWIGTYPE_p_float* source,
                                             const SWIGTYPE_p_float* destination, uint32_t count) {
    // One count serves both buffers, and neither its value nor the two addresses are checked
    // before the call.
    B::CoreRadioAudioRoutingProcessor_Execute(Address(), SWIGTYPE_p_float::getCPtr(source),
                                              SWIGTYPE_p_float::getCPtr(destination), count);
}

}  // namespace veltrix::native
