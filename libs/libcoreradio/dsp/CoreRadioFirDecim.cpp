#include "dsp/CoreRadioFirDecim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "dsp/CoreRadioDotProduct.h"

namespace {

// 4k + 3 taps, symmetric, and zero at every even distance from the centre but 0: the centre
// (an odd index) and the even-indexed taps are all that count.
bool IsHalfBandDesign(const float* h, uint32_t count) {
    if (count < 3 || count % 4 != 3) {
        return false;
    }
    const uint32_t centre = (count - 1) / 2;
    if (h[centre] == 0.0f) {
        return false;
    }
    for (uint32_t j = 0; j < count; ++j) {
        if (h[j] != h[count - 1 - j]) {
            return false;
        }
        if (j % 2 == 1 && j != centre && h[j] != 0.0f) {
            return false;
        }
    }
    return true;
}

}  // namespace

template <typename T>
bool CoreRadioFirDecim<T>::SetCoefficients(const float* h, uint32_t count) {
    if (h == nullptr || count == 0 || count > kMaxTaps) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (!std::isfinite(h[i])) {
            return false;
        }
    }
    const bool halfBand = IsHalfBandDesign(h, count);
    if (count != taps_ || halfBand != halfBand_) {
        line_.assign(count - 1, T{});
        taps_ = count;
        halfBand_ = halfBand;
        evenHistory_ = halfBand ? (count - 1) / 2 : 0;
        oddHistory_ = halfBand ? (count + 1) / 4 : 0;
        evenLine_.assign(evenHistory_, T{});
        oddLine_.assign(oddHistory_, T{});
    }
    working_.resize(static_cast<size_t>(count) * kLanesPerTap);
    for (uint32_t k = 0; k < count; ++k) {
        for (uint32_t l = 0; l < kLanesPerTap; ++l) {
            working_[k * kLanesPerTap + l] = h[count - 1 - k];
        }
    }
    evenTaps_.clear();
    if (halfBand) {
        // The filter is symmetric, so working order (reversed) is design order.
        for (uint32_t j = 0; j < count; j += 2) {
            for (uint32_t l = 0; l < kLanesPerTap; ++l) {
                evenTaps_.push_back(h[j]);
            }
        }
        centreTap_ = h[(count - 1) / 2];
    }
    return true;
}

template <typename T>
void CoreRadioFirDecim<T>::ClearHistory() {
    std::fill(line_.begin(), line_.end(), T{});
    std::fill(evenLine_.begin(), evenLine_.end(), T{});
    std::fill(oddLine_.begin(), oddLine_.end(), T{});
}

// Output m is the sum over line[2m ... 2m + taps - 1] of the straight form. Its even-numbered
// samples are evenLine_[m ... m + (taps - 1) / 2]; the centre sample, line[2m + (taps - 1) / 2],
// is odd-numbered and sits at oddLine_[m].
template <typename T>
uint64_t CoreRadioFirDecim<T>::ExecuteHalfBand(const T* in, uint64_t outputs, T* out) {
    const size_t evenNeeded = evenHistory_ + outputs;
    if (evenLine_.size() < evenNeeded) {
        evenLine_.resize(evenNeeded);
    }
    const size_t oddNeeded = oddHistory_ + outputs;
    if (oddLine_.size() < oddNeeded) {
        oddLine_.resize(oddNeeded);
    }
    T* even = evenLine_.data() + evenHistory_;
    T* odd = oddLine_.data() + oddHistory_;
    {
        // As floats, and with the lines known to be apart from the block, the split runs as
        // vector shuffles (a complex sample copied as a whole goes one at a time).
        constexpr uint64_t kFloats = kLanesPerTap;  // per sample
        float* __restrict e = reinterpret_cast<float*>(even);
        float* __restrict o = reinterpret_cast<float*>(odd);
        const float* __restrict p = reinterpret_cast<const float*>(in);
        for (uint64_t m = 0; m < outputs; ++m) {
            for (uint64_t l = 0; l < kFloats; ++l) {
                e[kFloats * m + l] = p[2 * kFloats * m + l];
                o[kFloats * m + l] = p[2 * kFloats * m + kFloats + l];
            }
        }
    }
    // Both phases are read before out is written, so out may overwrite in.
    const uint32_t evenTaps = evenHistory_ + 1;
    if constexpr (std::is_same_v<T, complex_t>) {
        CoreRadioDotProduct::SlideComplexBlock(evenTaps_.data(), evenLine_.data(), evenTaps, outputs, out);
        const float centre = centreTap_;
        float* o = reinterpret_cast<float*>(out);
        const float* c = reinterpret_cast<const float*>(oddLine_.data());
        for (uint64_t k = 0; k < 2 * outputs; ++k) {
            o[k] += centre * c[k];
        }
    } else {
        CoreRadioDotProduct::SlideRealBlock(evenTaps_.data(), evenLine_.data(), evenTaps, outputs, out);
        const float centre = centreTap_;
        const float* c = oddLine_.data();
        for (uint64_t k = 0; k < outputs; ++k) {
            out[k] += centre * c[k];
        }
    }
    std::memmove(static_cast<void*>(evenLine_.data()), evenLine_.data() + outputs, sizeof(T) * evenHistory_);
    std::memmove(static_cast<void*>(oddLine_.data()), oddLine_.data() + outputs, sizeof(T) * oddHistory_);
    return outputs;
}

template <typename T>
uint64_t CoreRadioFirDecim<T>::Execute(const T* in, uint64_t n, T* out) {
    if (in == nullptr || out == nullptr) {
        return n;
    }
    if (taps_ == 0) {
        if (in != out) {
            std::memmove(static_cast<void*>(out), in, sizeof(T) * n);
        }
        return n;
    }
    const uint64_t outputs = n / kDecimation;
    if (outputs == 0) {
        return 0;
    }
    if (halfBand_) {
        return ExecuteHalfBand(in, outputs, out);
    }
    const uint64_t consumed = outputs * kDecimation;
    const size_t history = taps_ - 1;
    // Only the first outputs reach back into the history: they are summed from the line (the
    // history followed by the start of the block), the rest from the block itself, which spares
    // copying the block. Output m overwrites sample m and reads samples 2m - history onwards, so
    // from output history on, outputs summed in order never overwrite a sample that a later one
    // reads, and the head's outputs only samples below those: out may be in. The sums are those
    // of the whole line.
    const uint64_t head = std::min<uint64_t>(outputs, history);
    const uint64_t lineNeeded = history + (head == outputs ? consumed : kDecimation * head);
    if (line_.size() < lineNeeded) {
        line_.resize(lineNeeded);
    }
    if (lineNeeded > history) {
        std::memcpy(static_cast<void*>(line_.data() + history), in, sizeof(T) * (lineNeeded - history));
    }
    Decimate(line_.data(), head, out);
    if (head < outputs) {
        Decimate(in + (kDecimation * head - history), outputs - head, out + head);
        // The block's last samples, above every output written (consumed > 2 history).
        if (history > 0) {
            std::memcpy(static_cast<void*>(line_.data()), in + (consumed - history), sizeof(T) * history);
        }
    } else {
        std::memmove(static_cast<void*>(line_.data()), line_.data() + consumed, sizeof(T) * history);
    }
    return outputs;
}

template <typename T>
void CoreRadioFirDecim<T>::Decimate(const T* x, uint64_t outputs, T* out) const {
    if (outputs == 0) {
        return;
    }
    if constexpr (std::is_same_v<T, complex_t>) {
        CoreRadioDotProduct::DecimateComplex(working_.data(), x, taps_, outputs, out);
    } else {
        CoreRadioDotProduct::DecimateReal(working_.data(), x, taps_, outputs, out);
    }
}

template <typename T>
uint64_t CoreRadioFirDecim<T>::Execute(CoreRadioBuffer<T>& block, uint32_t count) {
    uint64_t n = count == 0 ? block.length : count;
    if (n > block.length) {
        n = block.length;
    }
    return Execute(block.data, n);
}

template class CoreRadioFirDecim<float>;
template class CoreRadioFirDecim<complex_t>;
