#include "dsp/CoreRadioComplexNcoGenericImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void CoreRadioComplexNcoGenericImpl::Configure(double sampleRate, int frequencyOffset) {
    sampleRate_.store(sampleRate, std::memory_order_relaxed);
    frequencyOffset_.store(frequencyOffset, std::memory_order_relaxed);
    dirty_.store(true, std::memory_order_release);
}

void CoreRadioComplexNcoGenericImpl::SetFrequencyOffset(int frequencyOffset) {
    SetPreciseFrequencyOffset(frequencyOffset);
}

void CoreRadioComplexNcoGenericImpl::SetPreciseFrequencyOffset(double frequencyOffset) {
    frequencyOffset_.store(std::isfinite(frequencyOffset) ? frequencyOffset : 0.0, std::memory_order_relaxed);
    dirty_.store(true, std::memory_order_release);
}

int CoreRadioComplexNcoGenericImpl::GetFrequencyOffset() const {
    // Truncated towards zero, so that whole hertz come back as they were set.
    const double offset = std::trunc(frequencyOffset_.load(std::memory_order_relaxed));
    return static_cast<int>(
        std::clamp(offset, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

void CoreRadioComplexNcoGenericImpl::Update() {
    if (!dirty_.exchange(false, std::memory_order_acquire)) {
        return;
    }
    const double rate = sampleRate_.load(std::memory_order_relaxed);
    const double offset = frequencyOffset_.load(std::memory_order_relaxed);
    double theta = 0.0;
    if (std::isfinite(rate) && rate > 0.0) {
        theta = offset * 6.283185307179586 / rate;
    }
    step_ = {static_cast<float>(std::cos(theta)), static_cast<float>(-std::sin(theta))};
    for (uint32_t j = 0; j < kLanes; ++j) {
        lanePowers_[j] = {static_cast<float>(std::cos(theta * j)), static_cast<float>(-std::sin(theta * j))};
    }
    laneStep_ = {static_cast<float>(std::cos(theta * kLanes)), static_cast<float>(-std::sin(theta * kLanes))};
    state_ = {1.0f, 0.0f};
}

inline void CoreRadioComplexNcoGenericImpl::Advance() {
    const float c = step_.re;
    const float d = step_.im;
    const float r = state_.re * c - state_.im * d;
    const float q = state_.im * c + state_.re * d;
    const float sumSquares = r * r + q * q;
    const double g = (3.0 - static_cast<double>(sumSquares)) * 0.5;
    state_ = {static_cast<float>(r * g), static_cast<float>(q * g)};
}

template <bool kValuesOnly>
void CoreRadioComplexNcoGenericImpl::Run(const complex_t* in, complex_t* out, unsigned int count) {
    unsigned int i = 0;
    if (count >= kLanes) {
        // kLanes oscillators, each kLanes samples apart, advanced together so that the loops
        // below have no dependency from one sample to the next and vectorise.
        float pr[kLanes];
        float pi[kLanes];
        for (uint32_t j = 0; j < kLanes; ++j) {
            pr[j] = state_.re * lanePowers_[j].re - state_.im * lanePowers_[j].im;
            pi[j] = state_.re * lanePowers_[j].im + state_.im * lanePowers_[j].re;
        }
        const float c = laneStep_.re;
        const float d = laneStep_.im;
        for (; i + kLanes <= count; i += kLanes) {
            float yr[kLanes];
            float yi[kLanes];
            if constexpr (kValuesOnly) {
                for (uint32_t j = 0; j < kLanes; ++j) {
                    yr[j] = pr[j];
                    yi[j] = pi[j];
                }
            } else {
                float xr[kLanes];
                float xi[kLanes];
                for (uint32_t j = 0; j < kLanes; ++j) {
                    xr[j] = in[i + j].re;
                    xi[j] = in[i + j].im;
                }
                for (uint32_t j = 0; j < kLanes; ++j) {
                    yr[j] = xr[j] * pr[j] - xi[j] * pi[j];
                    yi[j] = xi[j] * pr[j] + xr[j] * pi[j];
                }
            }
            for (uint32_t j = 0; j < kLanes; ++j) {
                out[i + j] = {yr[j], yi[j]};
            }
            // One Newton step per advance keeps every lane on the unit circle.
            for (uint32_t j = 0; j < kLanes; ++j) {
                const float r = pr[j] * c - pi[j] * d;
                const float q = pi[j] * c + pr[j] * d;
                const float g = 1.5f - 0.5f * (r * r + q * q);
                pr[j] = r * g;
                pi[j] = q * g;
            }
        }
        state_ = {pr[0], pi[0]};
    }
    for (; i < count; ++i) {
        const complex_t s = state_;
        if constexpr (kValuesOnly) {
            out[i] = s;
        } else {
            const complex_t x = in[i];
            out[i] = {x.re * s.re - x.im * s.im, x.im * s.re + x.re * s.im};
        }
        Advance();
    }
}

void CoreRadioComplexNcoGenericImpl::ExecuteNco(complex_t* in, complex_t* out, unsigned int count) {
    if (count == 0 || in == nullptr || out == nullptr) {
        return;
    }
    Update();
    Run<false>(in, out, count);
}

void CoreRadioComplexNcoGenericImpl::StepNco(complex_t* block, unsigned int count) {
    if (count == 0 || block == nullptr) {
        return;
    }
    Update();
    Run<true>(block, block, count);
}
