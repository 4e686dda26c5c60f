/*
 * Wraps a PFFFT-backed implementation object, forwarding plan, execution and buffer calls to it;
 * if that object is null, they report failure as false, null or 0.
 */
#include "fft/CoreRadioFft.h"

#include "fft/CoreRadioFftPffftImpl.h"

CoreRadioFft::CoreRadioFft() : impl_(std::make_unique<CoreRadioFftPffftImpl>()) {}

// Defined here, where the implementation class is complete, so that destroying impl_ compiles even
// if the header just forward-declares that class.
CoreRadioFft::~CoreRadioFft() = default;

bool CoreRadioFft::CreatePlan(uint32_t size, ICoreRadioFftBuffer* input, ICoreRadioFftBuffer* output,
                              FftDirection direction) {
    // Stored before the plan is attempted, so direction_ changes even when this returns false.
    direction_ = direction;
    return impl_ != nullptr && impl_->CreatePlan(size, input, output, direction);
}

bool CoreRadioFft::ExecutePlan() {
    return impl_ != nullptr && impl_->ExecutePlan();
}

bool CoreRadioFft::Execute(float* input, float* output) {
    return impl_ != nullptr && impl_->Execute(input, output);
}

ICoreRadioFftBuffer* CoreRadioFft::CreateBuffer(ICoreRadioFftBuffer::FftBufferFlags flags, uint64_t count) {
    return impl_ != nullptr ? impl_->CreateBuffer(flags, count) : nullptr;
}

void CoreRadioFft::DestroyBuffer(ICoreRadioFftBuffer* buffer) {
    if (impl_ != nullptr) {
        impl_->DestroyBuffer(buffer);
    }
}

uint32_t CoreRadioFft::GetPlanSize() const {
    return impl_ != nullptr ? impl_->GetPlanSize() : 0;
}

// Asks the implementation class, not impl_, so the answer needs no plan.
bool CoreRadioFft::IsSupportedSize(uint32_t size) {
    return CoreRadioFftPffftImpl::IsSupportedSize(size);
}
