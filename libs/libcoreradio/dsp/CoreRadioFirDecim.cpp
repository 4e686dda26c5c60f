#include "dsp/CoreRadioFirDecim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "dsp/CoreRadioDotProduct.h"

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
    if (count != taps_) {
        line_.assign(count - 1, T{});
        taps_ = count;
    }
    working_.resize(static_cast<size_t>(count) * kLanesPerTap);
    for (uint32_t k = 0; k < count; ++k) {
        for (uint32_t l = 0; l < kLanesPerTap; ++l) {
            working_[k * kLanesPerTap + l] = h[count - 1 - k];
        }
    }
    return true;
}

template <typename T>
void CoreRadioFirDecim<T>::ClearHistory() {
    std::fill(line_.begin(), line_.end(), T{});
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
    const uint64_t consumed = outputs * kDecimation;
    const size_t history = taps_ - 1;
    if (line_.size() < history + consumed) {
        line_.resize(history + consumed);
    }
    // The samples are summed from the line, so out may overwrite in.
    std::memcpy(static_cast<void*>(line_.data() + history), in, sizeof(T) * consumed);
    if constexpr (std::is_same_v<T, complex_t>) {
        CoreRadioDotProduct::DecimateComplex(working_.data(), line_.data(), taps_, outputs, out);
    } else {
        CoreRadioDotProduct::DecimateReal(working_.data(), line_.data(), taps_, outputs, out);
    }
    std::memmove(static_cast<void*>(line_.data()), line_.data() + consumed, sizeof(T) * history);
    return outputs;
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
