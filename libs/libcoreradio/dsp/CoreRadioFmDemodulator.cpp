#include "dsp/CoreRadioFmDemodulator.h"

#include <algorithm>
#include <cmath>

#include <immintrin.h>

#include "dsp/CoreRadioFastAtan2.h"
#include "dsp/CoreRadioFastAtan2Avx2.h"

namespace {

// out[i] = arg(x[i] conj(x[i - 1])) for i < n, x[-1] being previous, one sample after the other.
inline __attribute__((always_inline)) void DiscriminateSpan(const complex_t* x, complex_t previous,
                                                            uint64_t n, float* out) {
    complex_t p = previous;
    for (uint64_t i = 0; i < n; ++i) {
        const complex_t c = x[i];
        const float re = c.re * p.re + c.im * p.im;
        const float im = c.im * p.re - c.re * p.im;
        out[i] = CoreRadioFastAtan2(im, re);
        p = c;
    }
}

// The complex samples x[0 ... 7] as their real and imaginary parts in order.
__attribute__((target("avx2"))) inline void LoadParts(const complex_t* x, __m256& re, __m256& im) {
    const float* f = reinterpret_cast<const float*>(x);
    const __m256 a = _mm256_loadu_ps(f);
    const __m256 b = _mm256_loadu_ps(f + 8);
    // The shuffles interleave the two 128-bit halves; the 64-bit permutation puts them in order.
    re = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(a, b, 0x88)), 0xD8));
    im = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(a, b, 0xDD)), 0xD8));
}

// The same operations eight samples at a time, without fused multiply-adds, so that every
// output has the bits the scalar form gives it.
__attribute__((target("avx2"))) void DiscriminateAvx2(const complex_t* x, complex_t previous, uint64_t n,
                                                      float* out) {
    if (n == 0) {
        return;
    }
    DiscriminateSpan(x, previous, 1, out);
    uint64_t i = 1;
    for (; i + 8 <= n; i += 8) {
        __m256 cr;
        __m256 ci;
        __m256 pr;
        __m256 pim;
        LoadParts(x + i, cr, ci);
        LoadParts(x + i - 1, pr, pim);
        const __m256 re = _mm256_add_ps(_mm256_mul_ps(cr, pr), _mm256_mul_ps(ci, pim));
        const __m256 im = _mm256_sub_ps(_mm256_mul_ps(ci, pr), _mm256_mul_ps(cr, pim));

        _mm256_storeu_ps(out + i, CoreRadioFastAtan2Avx2(im, re));
    }
    DiscriminateSpan(x + i, x[i - 1], n - i, out + i);
}

void DiscriminatePlain(const complex_t* x, complex_t previous, uint64_t n, float* out) {
    DiscriminateSpan(x, previous, n, out);
}

using DiscriminateKernel = void (*)(const complex_t*, complex_t, uint64_t, float*);

DiscriminateKernel ChooseKernel() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? DiscriminateAvx2 : DiscriminatePlain;
}

}  // namespace

CoreRadioFmDemodulator::CoreRadioFmDemodulator(float gain) : gain_(gain) {
    Reset();
    SetDeviation(gain);
}

void CoreRadioFmDemodulator::Reset() {
    previous_ = {0.0f, 0.0f};
}

void CoreRadioFmDemodulator::SetDeviation(float value) {
    scale_ = static_cast<float>(static_cast<double>(value) * (3.14159265358979323846 / 2.0));
}

void CoreRadioFmDemodulator::Demodulate(CoreRadioBuffer<complex_t>& in, CoreRadioBuffer<float>& out) {
    if (in.data == nullptr || out.data == nullptr) {
        return;
    }
    const uint64_t n = std::min(in.length, out.length);
    if (n == 0) {
        return;
    }
    static const DiscriminateKernel kernel = ChooseKernel();
    kernel(in.data, previous_, n, out.data);
    const complex_t p = in.data[n - 1];
    // A non-finite sample would poison the next block's first output; forget it.
    previous_ = std::isfinite(p.re) && std::isfinite(p.im) ? p : complex_t{0.0f, 0.0f};
    const float scale = scale_;
    for (uint64_t i = 0; i < n; ++i) {
        out.data[i] *= scale;
    }
}
