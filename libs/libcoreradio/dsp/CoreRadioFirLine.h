#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#include "dsp/CoreRadioDotProduct.h"
#include "threading/CoreRadioComplex.h"

// History and coefficients of one FIR filter, shared by the plain FIR filter and the decimating
// stages. Samples are real (float) or complex (complex_t); coefficients are always real.
//
// The history is a circular line of P + T - 1 samples (P the smallest power of two greater than
// the tap count T) with a mirrored tail: the newest T samples always sit contiguously at
// line[position ... position + T - 1], so every output is one straight dot product, and the tail
// is moved only once per P samples.
template <typename T>
class CoreRadioFirLine {
public:
    static constexpr uint32_t kMaxTaps = 1u << 20;

    // Loads the coefficients h[0 .. count-1] (output y(n) = sum h[j] x(n - j)). With the same tap
    // count as before only the coefficients change and the history is kept; otherwise the line is
    // dimensioned anew and zeroed. Returns false (and changes nothing) for a count of 0, a count
    // above kMaxTaps, a null pointer, a non-finite coefficient or a failed allocation.
    bool SetTaps(const float* h, uint32_t count) {
        if (h == nullptr || count == 0 || count > kMaxTaps) {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (!std::isfinite(h[i])) {
                return false;
            }
        }
        if (count != taps_) {
            uint32_t order = 0;
            for (uint32_t t = count; t != 0; t >>= 1) {
                ++order;
            }
            const uint32_t period = 1u << order;
            const uint32_t lineLength = period + count - 1;
            Aligned<float> working = AllocAligned<float>(count * kLanesPerTap);
            Aligned<T> line = AllocAligned<T>(lineLength);
            if (!working || !line) {
                return false;
            }
            working_ = std::move(working);
            line_ = std::move(line);
            taps_ = count;
            order_ = order;
            period_ = period;
            mask_ = period - 1;
            lineLength_ = lineLength;
            position_ = 0;
        }
        for (uint32_t k = 0; k < count; ++k) {
            for (uint32_t l = 0; l < kLanesPerTap; ++l) {
                working_[k * kLanesPerTap + l] = h[count - 1 - k];
            }
        }
        return true;
    }

    void ClearHistory() {
        if (line_) {
            std::memset(static_cast<void*>(line_.get()), 0, sizeof(T) * lineLength_);
        }
        position_ = 0;
    }

    // Steps 1-3 of a filter step: advance, move the tail when the position wraps, store x.
    void Push(const T& x) {
        position_ = (position_ + 1) & mask_;
        if (position_ == 0) {
            std::memmove(static_cast<void*>(line_.get()), line_.get() + period_, sizeof(T) * (taps_ - 1));
        }
        line_[position_ + taps_ - 1] = x;
    }

    // The output for the newest sample: sum of working[k] x line[position + k].
    T Dot() const {
        if constexpr (std::is_same_v<T, complex_t>) {
            return CoreRadioDotProduct::Complex(working_.get(), line_.get() + position_, taps_);
        } else {
            return CoreRadioDotProduct::Real(working_.get(), line_.get() + position_, taps_);
        }
    }

    T Step(const T& x) {
        Push(x);
        return Dot();
    }

    // Steps over n real samples in place. Between two moves of the tail the newest samples of
    // consecutive outputs overlap in one straight stretch of the line, so a whole stretch is
    // stored first and its outputs are summed together, side by side in the vector lanes.
    void Run(float* data, uint64_t n) requires std::is_same_v<T, float> {
        uint64_t i = 0;
        while (i < n) {
            const uint32_t room = period_ - 1 - position_;  // pushes left before the tail moves
            if (room == 0) {
                data[i] = Step(data[i]);
                ++i;
                continue;
            }
            const uint64_t m = std::min<uint64_t>(room, n - i);
            std::memcpy(line_.get() + position_ + taps_, data + i, sizeof(float) * m);
            CoreRadioDotProduct::SlideRealBlock(working_.get(), line_.get() + position_ + 1, taps_, m,
                                                data + i);
            position_ += static_cast<uint32_t>(m);
            i += m;
        }
    }

    bool IsEmpty() const { return taps_ == 0; }
    uint32_t GetTapCount() const { return taps_; }
    uint32_t GetPeriod() const { return period_; }
    uint32_t GetLineLength() const { return lineLength_; }
    uint32_t GetPosition() const { return position_; }
    // Coefficient h[j] in design order.
    float GetTap(uint32_t j) const { return working_[(taps_ - 1 - j) * kLanesPerTap]; }

private:
    struct FreeDeleter {
        void operator()(void* p) const { std::free(p); }
    };
    template <typename U>
    using Aligned = std::unique_ptr<U[], FreeDeleter>;

    template <typename U>
    static Aligned<U> AllocAligned(uint32_t count) {
        const size_t bytes = (sizeof(U) * count + 63) / 64 * 64;
        void* p = std::aligned_alloc(64, bytes);
        if (p != nullptr) {
            std::memset(p, 0, bytes);
        }
        return Aligned<U>(static_cast<U*>(p));
    }

    // Floats of working coefficients per tap: 2 for complex lines (each coefficient twice, so that
    // the interleaved line is summed as one float array).
    static constexpr uint32_t kLanesPerTap = std::is_same_v<T, complex_t> ? 2 : 1;

    Aligned<float> working_;
    Aligned<T> line_;
    uint32_t taps_ = 0;
    uint32_t order_ = 0;
    uint32_t period_ = 0;
    uint32_t mask_ = 0;
    uint32_t lineLength_ = 0;
    uint32_t position_ = 0;
};
