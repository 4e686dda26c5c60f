#pragma once

#include <cstdint>
#include <memory>

#include "fft/ICoreRadioFft.h"

// The FFT object users create. It owns one implementation and forwards every operation to it;
// see ICoreRadioFft for the transform's definition.
class CoreRadioFft : public ICoreRadioFft {
public:
    CoreRadioFft();
    ~CoreRadioFft() override;

    CoreRadioFft(const CoreRadioFft&) = delete;
    CoreRadioFft& operator=(const CoreRadioFft&) = delete;

    bool CreatePlan(uint32_t size, ICoreRadioFftBuffer* input, ICoreRadioFftBuffer* output,
                    FftDirection direction) override;
    bool ExecutePlan() override;
    bool Execute(float* input, float* output) override;
    ICoreRadioFftBuffer* CreateBuffer(ICoreRadioFftBuffer::FftBufferFlags flags, uint64_t count) override;
    void DestroyBuffer(ICoreRadioFftBuffer* buffer) override;
    uint32_t GetPlanSize() const override;

    // Whether a plan of this many points can be made (multiples of 16 with prime factors 2, 3
    // and 5 only, up to 2^24; every power of two from 16 on).
    static bool IsSupportedSize(uint32_t size);

    ICoreRadioFft* GetImplementation() const { return impl_.get(); }

private:
    std::unique_ptr<ICoreRadioFft> impl_;
};
