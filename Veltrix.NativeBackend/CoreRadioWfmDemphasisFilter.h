#pragma once

// The engine's WFM de-emphasis filter.

#include <cstdint>

#include "EngineProxy.h"

namespace veltrix::native {

class CoreRadioWfmDemphasisFilter : public EngineProxy<CoreRadioWfmDemphasisFilter> {
public:
    static constexpr const char* kClassName = "CoreRadioWfmDemphasisFilter";
    // The value is the time constant in microseconds.
    enum class TimeConstant : int32_t {
        TimeConstantDisabled = 0,
        TimeConstant50us = 50,
        TimeConstant75us = 75
    };

    CoreRadioWfmDemphasisFilter();
    CoreRadioWfmDemphasisFilter(void* address, bool owns) : EngineProxy(address, owns) {}

    void Configure(double sampleRate, TimeConstant time);

    static void DeleteEngineObject(void* address);
};

}  // namespace veltrix::native
