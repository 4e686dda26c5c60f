#pragma once

#include <cstdint>
#include <mutex>

#include "fft/ICoreRadioFft.h"

// The engine's FFT implementation, running on FFTW (single precision).
//
// Each plan holds two FFTW plans of the same size, one out of place and one in place, planned on
// 64-byte aligned arrays and executed through FFTW's new-array interface, so one plan serves any
// pair of arrays. Arrays that are not aligned like the planning arrays are transformed through
// the plan's own scratch area. Nothing is allocated per transform. Plans are measured ones when
// the stored measurements hold their size and estimated otherwise (CoreRadioFftWisdom).
//
// The FFTW planner is not thread-safe: every plan creation and destruction in the process takes
// PlannerMutex(). Executing existing plans needs no lock.
class CoreRadioFftPffftImpl : public ICoreRadioFft {
public:
    // Plans above this many points get a work buffer made through CreateBuffer.
    static constexpr uint32_t kLargePlanThreshold = 0xffff;
    static constexpr uint32_t kMaxSize = 1u << 24;

    CoreRadioFftPffftImpl() = default;
    ~CoreRadioFftPffftImpl() override;

    CoreRadioFftPffftImpl(const CoreRadioFftPffftImpl&) = delete;
    CoreRadioFftPffftImpl& operator=(const CoreRadioFftPffftImpl&) = delete;

    bool CreatePlan(uint32_t size, ICoreRadioFftBuffer* input, ICoreRadioFftBuffer* output,
                    FftDirection direction) override;
    bool ExecutePlan() override;
    bool Execute(float* input, float* output) override;
    ICoreRadioFftBuffer* CreateBuffer(ICoreRadioFftBuffer::FftBufferFlags flags, uint64_t count) override;
    void DestroyBuffer(ICoreRadioFftBuffer* buffer) override;
    uint32_t GetPlanSize() const override { return size_; }

    // Sizes this implementation transforms: multiples of 16 from 16 to kMaxSize whose prime
    // factors are 2, 3 and 5 only.
    static bool IsSupportedSize(uint32_t size);
    // Serialises every use of the FFTW planner in the process.
    static std::mutex& PlannerMutex();

    // The heap work buffer of a large plan (null for plans of kLargePlanThreshold points or fewer).
    const ICoreRadioFftBuffer* GetWorkBuffer() const { return workBuffer_; }

private:
    void DestroyPlan();
    void Transform(float* input, float* output);

    ICoreRadioFftBuffer* inputBuffer_ = nullptr;   // not owned
    ICoreRadioFftBuffer* outputBuffer_ = nullptr;  // not owned
    ICoreRadioFftBuffer* workBuffer_ = nullptr;    // owned, large plans only
    float* scratch_ = nullptr;                     // owned for small plans, else the work buffer's data
    bool ownsScratch_ = false;
    void* planOutOfPlace_ = nullptr;  // fftwf_plan
    void* planInPlace_ = nullptr;     // fftwf_plan
    uint32_t size_ = 0;
};
