#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "threading/CoreRadioBuffer.h"

// One-pole smoother: y += (x - y) * c for every sample. The state survives across blocks until
// Reset. Runs on its owner's thread and takes no locks.
template <typename T>
class CoreRadioMovingAverageFilter {
public:
    CoreRadioMovingAverageFilter() = default;
    explicit CoreRadioMovingAverageFilter(float constant) { SetConstant(constant); }
    virtual ~CoreRadioMovingAverageFilter() = default;

    virtual void Reset() { total_ = T{}; }
    // c must lie in (0, 1]; values outside are clamped to it (a NaN is ignored) so that the
    // recursion can neither blow up nor be poisoned.
    virtual void SetConstant(float constant) {
        if (std::isnan(constant)) {
            return;
        }
        constant_ = constant < 0.0f ? 0.0f : (constant > 1.0f ? 1.0f : constant);
    }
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
        StoreTotal(total);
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
        StoreTotal(total);
    }

    // This filter on a and other on b, count samples each in place, in one pass: each recursion
    // waits on its own last output only, so the two run side by side in the time one takes
    // alone. Every output is the one Execute gives.
    void ExecuteBeside(CoreRadioMovingAverageFilter& other, T* a, T* b, uint64_t count) {
        if (a == nullptr || b == nullptr || count == 0) {
            return;
        }
        T first = total_;
        T second = other.total_;
        const float c = constant_;
        const float d = other.constant_;
        for (uint64_t i = 0; i < count; ++i) {
            first = (a[i] - first) * c + first;
            second = (b[i] - second) * d + second;
            a[i] = first;
            b[i] = second;
        }
        StoreTotal(first);
        other.StoreTotal(second);
    }

    T GetTotal() const { return total_; }

protected:
    // A non-finite input would otherwise stay in the recursion for good; start again from 0.
    void StoreTotal(T total) {
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(total)) {
                total = T{};
            }
        }
        total_ = total;
    }

    T total_{};
    float constant_ = 1.0f;
};
