#include "dsp/CoreRadioComplexNcoGenericImpl.h"

#include <cmath>

void CoreRadioComplexNcoGenericImpl::Configure(double sampleRate, int frequencyOffset) {
    sampleRate_.store(sampleRate, std::memory_order_relaxed);
    frequencyOffset_.store(frequencyOffset, std::memory_order_relaxed);
    dirty_.store(true, std::memory_order_release);
}

void CoreRadioComplexNcoGenericImpl::SetFrequencyOffset(int frequencyOffset) {
    frequencyOffset_.store(frequencyOffset, std::memory_order_relaxed);
    dirty_.store(true, std::memory_order_release);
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

void CoreRadioComplexNcoGenericImpl::ExecuteNco(complex_t* in, complex_t* out, unsigned int count) {
    if (count == 0 || in == nullptr || out == nullptr) {
        return;
    }
    Update();
    for (unsigned int i = 0; i < count; ++i) {
        const complex_t x = in[i];
        const complex_t s = state_;
        out[i] = {x.re * s.re - x.im * s.im, x.im * s.re + x.re * s.im};
        Advance();
    }
}

void CoreRadioComplexNcoGenericImpl::StepNco(complex_t* block, unsigned int count) {
    if (count == 0 || block == nullptr) {
        return;
    }
    Update();
    for (unsigned int i = 0; i < count; ++i) {
        block[i] = state_;
        Advance();
    }
}
