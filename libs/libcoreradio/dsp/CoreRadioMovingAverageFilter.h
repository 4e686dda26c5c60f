#pragma once

#include <cstdint>

#include "threading/CoreRadioBuffer.h"

// One-pole smoother: y += (x - y) * c for every sample. The state survives across blocks until
// Reset. Runs on its owner's thread and takes no locks.
template <typename T>
class CoreRadioMovingAverageFilter {
public:
    CoreRadioMovingAverageFilter() = default;
    explicit CoreRadioMovingAverageFilter(float constant) : constant_(constant) {}
    virtual ~CoreRadioMovingAverageFilter() = default;

    virtual void Reset() { total_ = T{}; }
    virtual void SetConstant(float constant) { constant_ = constant; }
    virtual float GetConstant() const { return constant_; }

    // Filters count samples of in into out (count 0: the whole of in). in and out may be the
    // same block.
    virtual void Execute(CoreRadioBuffer<T>& in, CoreRadioBuffer<T>& out, uint32_t count) {
        const uint64_t n = count == 0 ? in.length : count;
        if (n == 0 || in.data == nullptr || out.data == nullptr) {
            return;
        }
        T total = total_;
        const float c = constant_;
        for (uint64_t i = 0; i < n; ++i) {
            total = (in.data[i] - total) * c + total;
            out.data[i] = total;
        }
        total_ = total;
    }

    // Filters the even positions of interleaved stereo (the left channel); odd positions of dst
    // are left untouched.
    virtual void ExecuteInterleaved(T* src, T* dst, uint32_t count) {
        if (src == nullptr || dst == nullptr) {
            return;
        }
        T total = total_;
        const float c = constant_;
        for (uint32_t i = 0; i < count; ++i) {
            total = (src[2 * static_cast<uint64_t>(i)] - total) * c + total;
            dst[2 * static_cast<uint64_t>(i)] = total;
        }
        total_ = total;
    }

    T GetTotal() const { return total_; }

protected:
    T total_{};
    float constant_ = 1.0f;
};
