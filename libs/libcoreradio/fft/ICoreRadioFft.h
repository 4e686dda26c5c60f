#pragma once

#include <cstdint>

#include "fft/ICoreRadioFftBuffer.h"

// Every transform of the engine goes through this interface: an unscaled complex DFT in natural
// order (index 0 is the zero frequency, N/2 the Nyquist frequency, N/2+1 ... N-1 the negative
// frequencies), in place or out of place.
//
//   forward: X[k] = sum x[n] e^(-j 2 pi k n / N)
//   inverse: x[n] = sum X[k] e^(+j 2 pi k n / N)   (no 1/N: inverse(forward(x)) = N x)
//
// Two ways of use: planned buffers (CreateBuffer, CreatePlan with the buffers, ExecutePlan per
// block) or raw arrays (CreatePlan without buffers, Execute per block). An object and its buffers
// are used by one thread at a time.
class ICoreRadioFft {
public:
    enum FftDirection : uint32_t {
        FftDirectionInverse = 1,
        FftDirectionForward = 2,
    };

    virtual ~ICoreRadioFft() = default;

    // Replaces any earlier plan. Either buffer may be null for a plan used only through Execute.
    // Returns false (and leaves the object without a plan) for a size that is not supported; see
    // CoreRadioFft::IsSupportedSize.
    virtual bool CreatePlan(uint32_t size, ICoreRadioFftBuffer* input, ICoreRadioFftBuffer* output,
                            FftDirection direction) = 0;
    // Transforms the plan's input buffer into its output buffer (they may be the same buffer).
    // The data pointers are read on every call. Returns false and does nothing without a plan,
    // without both buffers, or when a buffer holds fewer than plan-size values.
    virtual bool ExecutePlan() = 0;
    // The same transform on raw arrays of plan-size interleaved complex values; input and output
    // may be the same array. Returns false and does nothing without a plan or with a null array.
    virtual bool Execute(float* input, float* output) = 0;
    // A new zeroed buffer of count complex values, 64-byte aligned (data is null if the memory
    // could not be had). The caller owns it and returns it through DestroyBuffer of this object.
    virtual ICoreRadioFftBuffer* CreateBuffer(ICoreRadioFftBuffer::FftBufferFlags flags, uint64_t count) = 0;
    // Frees the buffer's memory and the buffer object; null is accepted.
    virtual void DestroyBuffer(ICoreRadioFftBuffer* buffer) = 0;
    // Points of the current plan, 0 when there is none.
    virtual uint32_t GetPlanSize() const = 0;

    FftDirection GetDirection() const { return direction_; }

protected:
    FftDirection direction_ = FftDirectionInverse;
};
