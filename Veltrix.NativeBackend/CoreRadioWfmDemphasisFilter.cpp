/*
 * Creates, configures and deletes the engine's de-emphasis filter.
 */
#include "CoreRadioWfmDemphasisFilter.h"

#include "coreradiobackend.h"

namespace veltrix::native {

using B = coreradiobackend;

CoreRadioWfmDemphasisFilter::CoreRadioWfmDemphasisFilter()
    : EngineProxy(B::new_CoreRadioWfmDemphasisFilter(), true) {}

void CoreRadioWfmDemphasisFilter::DeleteEngineObject(void* address) {
    B::delete_CoreRadioWfmDemphasisFilter(address);
}

void CoreRadioWfmDemphasisFilter::Configure(double sampleRate, TimeConstant time) {
    // The entry takes the time constant first and the rate second, the reverse of this method.
    // TimeConstant50us is passed as 50.
    B::CoreRadioWfmDemphasisFilter_Configure(Address(), static_cast<int32_t>(time), sampleRate);
}

}  // namespace veltrix::native
