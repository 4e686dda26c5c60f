#include "dsp/CoreRadioComplexNcoGenericImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <immintrin.h>

namespace {

// Eight interleaved complex values from a and b taken apart into real and imaginary parts, in the
// order the in-lane shuffles leave them: 0, 1, 4, 5, 2, 3, 6, 7 (the unpacks in WriteEight put
// them back).
__attribute__((target("avx2"))) inline void SplitPair(__m256 a, __m256 b, __m256& re, __m256& im) {
    re = _mm256_shuffle_ps(a, b, 0x88);
    im = _mm256_shuffle_ps(a, b, 0xDD);
}

// The same order for eight consecutive values of one part (swapping the middle pairs gives it and
// takes it back).
__attribute__((target("avx2"))) inline __m256 SwapMiddlePairs(__m256 v) {
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), 0xD8));
}

// Eight outputs of Run from the oscillator values (vr, vi): the values, or the samples at x times
// them.
template <bool kValuesOnly>
__attribute__((target("avx2"))) inline void WriteEight(const float* x, float* y, __m256 vr, __m256 vi) {
    __m256 yr = vr;
    __m256 yi = vi;
    if constexpr (!kValuesOnly) {
        __m256 xr;
        __m256 xi;
        SplitPair(_mm256_loadu_ps(x), _mm256_loadu_ps(x + 8), xr, xi);
        yr = _mm256_sub_ps(_mm256_mul_ps(xr, vr), _mm256_mul_ps(xi, vi));
        yi = _mm256_add_ps(_mm256_mul_ps(xi, vr), _mm256_mul_ps(xr, vi));
    }
    _mm256_storeu_ps(y, _mm256_unpacklo_ps(yr, yi));
    _mm256_storeu_ps(y + 8, _mm256_unpackhi_ps(yr, yi));
}

// Run's lanes with AVX2, eight lanes to a register with the real and imaginary parts apart, as the
// portable lanes hold them: the same operations in the same order, without fused multiply-adds,
// so that every output keeps its bits. Each block of eight lanes is a chain of its own, so that
// the multiplications and Newton steps of several blocks overlap rather than wait on each other.
// Writes the whole groups and the whole blocks of eight after them, returns how many samples that
// is, and leaves the lanes of the last group begun in laneRe and laneIm, in sample order.
template <bool kValuesOnly, uint32_t kBlocks>
__attribute__((target("avx2"))) unsigned int RunAvx2(const complex_t* in, complex_t* out, unsigned int count,
                                                     complex_t state, const complex_t* powers,
                                                     complex_t laneStep, float* laneRe, float* laneIm) {
    constexpr unsigned int kLanes = 8 * kBlocks;
    const float* p = reinterpret_cast<const float*>(powers);
    const __m256 sr = _mm256_set1_ps(state.re);
    const __m256 si = _mm256_set1_ps(state.im);
    __m256 pr[kBlocks];
    __m256 pi[kBlocks];
#pragma GCC unroll 8
    for (uint32_t b = 0; b < kBlocks; ++b) {
        __m256 wr;
        __m256 wi;
        SplitPair(_mm256_loadu_ps(p + 16 * b), _mm256_loadu_ps(p + 16 * b + 8), wr, wi);
        pr[b] = _mm256_sub_ps(_mm256_mul_ps(sr, wr), _mm256_mul_ps(si, wi));
        pi[b] = _mm256_add_ps(_mm256_mul_ps(sr, wi), _mm256_mul_ps(si, wr));
    }
    const __m256 c = _mm256_set1_ps(laneStep.re);
    const __m256 d = _mm256_set1_ps(laneStep.im);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 threeHalves = _mm256_set1_ps(1.5f);
    const float* x = reinterpret_cast<const float*>(in);
    float* y = reinterpret_cast<float*>(out);
    const uint64_t first = count / kLanes * kLanes;
    uint64_t i = 0;
    for (; i < first; i += kLanes) {
#pragma GCC unroll 8
        for (uint32_t b = 0; b < kBlocks; ++b) {
            WriteEight<kValuesOnly>(x + 2 * (i + 8 * b), y + 2 * (i + 8 * b), pr[b], pi[b]);
        }
#pragma GCC unroll 8
        for (uint32_t b = 0; b < kBlocks; ++b) {
            const __m256 r = _mm256_sub_ps(_mm256_mul_ps(pr[b], c), _mm256_mul_ps(pi[b], d));
            const __m256 q = _mm256_add_ps(_mm256_mul_ps(pi[b], c), _mm256_mul_ps(pr[b], d));
            const __m256 norm = _mm256_add_ps(_mm256_mul_ps(r, r), _mm256_mul_ps(q, q));
            const __m256 gain = _mm256_sub_ps(threeHalves, _mm256_mul_ps(half, norm));
            pr[b] = _mm256_mul_ps(r, gain);
            pi[b] = _mm256_mul_ps(q, gain);
        }
    }
    const uint64_t wholeBlocks = (count - first) / 8;
#pragma GCC unroll 8
    for (uint32_t b = 0; b < kBlocks; ++b) {
        if (b < wholeBlocks) {
            WriteEight<kValuesOnly>(x + 2 * (i + 8 * b), y + 2 * (i + 8 * b), pr[b], pi[b]);
        }
        _mm256_storeu_ps(laneRe + 8 * b, SwapMiddlePairs(pr[b]));
        _mm256_storeu_ps(laneIm + 8 * b, SwapMiddlePairs(pi[b]));
    }
    return static_cast<unsigned int>(first + 8 * wholeBlocks);
}

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace

CoreRadioComplexNcoGenericImpl::CoreRadioComplexNcoGenericImpl(bool portableOnly)
    : vectorUnits_(!portableOnly && HasAvx2()) {}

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
    for (uint32_t j = 0; j < kLanes; ++j) {
        lanePowers_[j] = {static_cast<float>(std::cos(theta * j)), static_cast<float>(-std::sin(theta * j))};
    }
    laneStep_ = {static_cast<float>(std::cos(theta * kLanes)), static_cast<float>(-std::sin(theta * kLanes))};
    state_ = {1.0f, 0.0f};
}

template <bool kValuesOnly>
void CoreRadioComplexNcoGenericImpl::Run(const complex_t* in, complex_t* out, unsigned int count) {
    // kLanes oscillators, each kLanes samples apart, advanced together so that the loops below
    // have no dependency from one sample to the next and vectorise. pr, pi hold the lanes of the
    // group that starts at sample first.
    float pr[kLanes];
    float pi[kLanes];
    const unsigned int first = count / kLanes * kLanes;
    unsigned int i = 0;
    if (vectorUnits_) {
        i = RunAvx2<kValuesOnly, kLanes / 8>(in, out, count, state_, lanePowers_, laneStep_, pr, pi);
    } else {
        for (uint32_t j = 0; j < kLanes; ++j) {
            pr[j] = state_.re * lanePowers_[j].re - state_.im * lanePowers_[j].im;
            pi[j] = state_.re * lanePowers_[j].im + state_.im * lanePowers_[j].re;
        }
        const float c = laneStep_.re;
        const float d = laneStep_.im;
        for (; i < first; i += kLanes) {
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
    }
    // The samples after the last whole group take the values of its lanes as they are, so that
    // none waits on the one before it; the first lane not taken is where the next block starts.
    for (; i < count; ++i) {
        const uint32_t j = i - first;
        if constexpr (kValuesOnly) {
            out[i] = {pr[j], pi[j]};
        } else {
            const complex_t x = in[i];
            out[i] = {x.re * pr[j] - x.im * pi[j], x.im * pr[j] + x.re * pi[j]};
        }
    }
    float r = pr[count - first];
    float q = pi[count - first];
    if (first == 0) {
        // A lane that has not advanced is the product of two rounded values: one Newton step
        // keeps a run of short blocks from letting the amplitude wander.
        const float g = 1.5f - 0.5f * (r * r + q * q);
        r *= g;
        q *= g;
    }
    state_ = {r, q};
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
