/*
 * Chains factor-2 FIR stages into one power-of-two rate reduction. Configure builds the chain, and
 * Execute hands each stage's shortened output to the next.
 */
#include "dsp/CoreRadioFirDecimCascade.h"

#include <cmath>
#include <cstring>

template <typename T>
bool CoreRadioFirDecimCascade<T>::Configure(double inputRate, uint32_t stages, const std::vector<float>& h) {
    // The old stages go before any check, so a refused call does not keep the previous cascade,
    // while the new input rate stays stored even then.
    stages_.clear();
    inputRate_ = inputRate;
    if (stages > kMaxStages) {
        return false;
    }
    for (uint32_t s = 0; s < stages; ++s) {
        auto stage = std::make_unique<CoreRadioFirDecim<T>>();
        if (!stage->SetCoefficients(h)) {
            stages_.clear();
            return false;
        }
        stages_.push_back(std::move(stage));
    }
    return true;
}

template <typename T>
uint64_t CoreRadioFirDecimCascade<T>::Execute(CoreRadioBuffer<T>& block, uint64_t count) {
    uint64_t n = count == 0 ? block.length : count;
    if (n > block.length) {
        n = block.length;
    }
    if (block.data == nullptr) {
        return 0;
    }
    return Execute(block.data, n, block.data);
}

template <typename T>
uint64_t CoreRadioFirDecimCascade<T>::Execute(const T* in, uint64_t n, T* out) {
    if (in == nullptr || out == nullptr) {
        return 0;
    }
    if (stages_.empty()) {
        // memmove, because the two ranges may overlap.
        if (in != out) {
            std::memmove(static_cast<void*>(out), in, sizeof(T) * n);
        }
        return n;
    }
    // Only this stage reads in; an odd count loses its last sample, so 1001 samples leave 500,
    // 250, then 125 after three stages.
    n = stages_.front()->Execute(in, n, out);
    for (size_t s = 1; s < stages_.size(); ++s) {
        n = stages_[s]->Execute(out, n);
    }
    return n;
}

template <typename T>
double CoreRadioFirDecimCascade<T>::GetOutputRate() const {
    // Scales by 2^-stages: 48000 with three stages gives 6000.
    return std::ldexp(inputRate_, -static_cast<int>(stages_.size()));
}

template class CoreRadioFirDecimCascade<float>;
template class CoreRadioFirDecimCascade<complex_t>;
