#include "dsp/CoreRadioComplexNcoGenericImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <immintrin.h>

namespace {

// x s for four interleaved complex values in each operand: (xr sr - xi si, xi sr + xr si), the
// products and sums of the scalar form in its order.
__attribute__((target("avx2"))) inline __m256 MultiplyPairs(__m256 x, __m256 s) {
    const __m256 a = _mm256_mul_ps(x, _mm256_moveldup_ps(s));                           // xr sr, xi sr
    const __m256 b = _mm256_mul_ps(_mm256_permute_ps(x, 0xB1), _mm256_movehdup_ps(s));  // xi si, xr si
    return _mm256_addsub_ps(a, b);
}

// The phasors p times the step, pulled towards the unit circle by 1.5 - 0.5 |p|^2.
__attribute__((target("avx2"))) inline __m256 AdvancePairs(__m256 p, __m256 step) {
    const __m256 t = MultiplyPairs(p, step);
    const __m256 squares = _mm256_mul_ps(t, t);
    const __m256 norm = _mm256_add_ps(squares, _mm256_permute_ps(squares, 0xB1));
    const __m256 g = _mm256_sub_ps(_mm256_set1_ps(1.5f), _mm256_mul_ps(_mm256_set1_ps(0.5f), norm));
    return _mm256_mul_ps(t, g);
}

// The eight lanes of Run over groups of eight samples, with the phasors held as interleaved pairs
// (lanes 0-3 in one register, 4-7 in the other): the operations of the portable lanes, without
// fused multiply-adds, so that every output keeps its bits; the portable form spends most of its
// work taking the samples apart and putting them back together.
template <bool kValuesOnly>
__attribute__((target("avx2"))) void RunGroupsAvx2(const complex_t* in, complex_t* out, uint64_t groups,
                                                   complex_t* lanes, complex_t laneStep) {
    float* l = reinterpret_cast<float*>(lanes);
    __m256 p0 = _mm256_loadu_ps(l);
    __m256 p1 = _mm256_loadu_ps(l + 8);
    const __m256 step = _mm256_setr_ps(laneStep.re, laneStep.im, laneStep.re, laneStep.im, laneStep.re,
                                       laneStep.im, laneStep.re, laneStep.im);
    const float* x = reinterpret_cast<const float*>(in);
    float* y = reinterpret_cast<float*>(out);
    for (uint64_t g = 0; g < groups; ++g) {
        if constexpr (kValuesOnly) {
            _mm256_storeu_ps(y + 16 * g, p0);
            _mm256_storeu_ps(y + 16 * g + 8, p1);
        } else {
            const __m256 x0 = _mm256_loadu_ps(x + 16 * g);
            const __m256 x1 = _mm256_loadu_ps(x + 16 * g + 8);
            _mm256_storeu_ps(y + 16 * g, MultiplyPairs(x0, p0));
            _mm256_storeu_ps(y + 16 * g + 8, MultiplyPairs(x1, p1));
        }
        p0 = AdvancePairs(p0, step);
        p1 = AdvancePairs(p1, step);
    }
    _mm256_storeu_ps(l, p0);
    _mm256_storeu_ps(l + 8, p1);
}

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace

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
        static const bool kAvx2 = HasAvx2();
        if (kAvx2) {
            complex_t lanes[kLanes];
            for (uint32_t j = 0; j < kLanes; ++j) {
                lanes[j] = {pr[j], pi[j]};
            }
            const uint64_t groups = count / kLanes;
            RunGroupsAvx2<kValuesOnly>(in, out, groups, lanes, laneStep_);
            i = static_cast<unsigned int>(groups * kLanes);
            for (uint32_t j = 0; j < kLanes; ++j) {
                pr[j] = lanes[j].re;
                pi[j] = lanes[j].im;
            }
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
