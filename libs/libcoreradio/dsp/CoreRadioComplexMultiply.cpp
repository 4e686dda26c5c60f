#include "dsp/CoreRadioComplexMultiply.h"

#include <immintrin.h>

namespace {

// kAccumulate false: the sums start from zero registers instead of acc, which is only written.
// 0 + p is added, not left out, so that a product of -0 becomes +0 as it does in a sum into
// zeros.
template <bool kAccumulate>
__attribute__((target("avx2,fma"))) void MultiplyAvx2(const complex_t* x, const complex_t* h, complex_t* acc,
                                                      uint32_t n) {
    const auto* xf = reinterpret_cast<const float*>(x);
    const auto* hf = reinterpret_cast<const float*>(h);
    auto* af = reinterpret_cast<float*>(acc);
    uint32_t k = 0;
    // Four complex values per vector: (xr hr - xi hi, xi hr + xr hi) from the duplicated real and
    // imaginary parts of h and the swapped pairs of x.
    for (; k + 4 <= n; k += 4) {
        const __m256 a = _mm256_loadu_ps(xf + 2 * k);
        const __m256 b = _mm256_loadu_ps(hf + 2 * k);
        const __m256 swapped = _mm256_permute_ps(a, 0xB1);
        const __m256 product =
            _mm256_fmaddsub_ps(a, _mm256_moveldup_ps(b), _mm256_mul_ps(swapped, _mm256_movehdup_ps(b)));
        const __m256 start = kAccumulate ? _mm256_loadu_ps(af + 2 * k) : _mm256_setzero_ps();
        _mm256_storeu_ps(af + 2 * k, _mm256_add_ps(start, product));
    }
    if constexpr (kAccumulate) {
        CoreRadioComplexMultiply::MultiplyAccumulateScalar(x + k, h + k, acc + k, n - k);
    } else {
        CoreRadioComplexMultiply::MultiplyScalar(x + k, h + k, acc + k, n - k);
    }
}

// The same products eight complex values at a time; the lanes do exactly what the AVX2 form's do,
// so the two give the same bits.
template <bool kAccumulate>
__attribute__((target("avx512f"))) void MultiplyAvx512(const complex_t* x, const complex_t* h, complex_t* acc,
                                                       uint32_t n) {
    const auto* xf = reinterpret_cast<const float*>(x);
    const auto* hf = reinterpret_cast<const float*>(h);
    auto* af = reinterpret_cast<float*>(acc);
    constexpr __mmask16 kAll = 0xffff;
    uint32_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m512 a = _mm512_loadu_ps(xf + 2 * k);
        const __m512 b = _mm512_loadu_ps(hf + 2 * k);
        // Masked forms with every lane set: the plain ones start from an undefined register, which
        // this compiler's sanitised builds take for an uninitialised value.
        const __m512 swapped = _mm512_mask_permute_ps(a, kAll, a, 0xB1);
        const __m512 real = _mm512_mask_moveldup_ps(b, kAll, b);
        const __m512 imaginary = _mm512_mask_movehdup_ps(b, kAll, b);
        const __m512 product = _mm512_fmaddsub_ps(a, real, _mm512_mul_ps(swapped, imaginary));
        const __m512 start = kAccumulate ? _mm512_loadu_ps(af + 2 * k) : _mm512_setzero_ps();
        _mm512_storeu_ps(af + 2 * k, _mm512_add_ps(start, product));
    }
    MultiplyAvx2<kAccumulate>(x + k, h + k, acc + k, n - k);
}

using Function = void (*)(const complex_t*, const complex_t*, complex_t*, uint32_t);

template <bool kAccumulate>
Function Select() {
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (avx2 && __builtin_cpu_supports("avx512f")) {
        return MultiplyAvx512<kAccumulate>;
    }
    if (avx2) {
        return MultiplyAvx2<kAccumulate>;
    }
    return kAccumulate ? CoreRadioComplexMultiply::MultiplyAccumulateScalar
                       : CoreRadioComplexMultiply::MultiplyScalar;
}

}  // namespace

void CoreRadioComplexMultiply::MultiplyAccumulate(const complex_t* x, const complex_t* h, complex_t* acc,
                                                  uint32_t n) {
    static const Function function = Select<true>();
    function(x, h, acc, n);
}

void CoreRadioComplexMultiply::Multiply(const complex_t* x, const complex_t* h, complex_t* out, uint32_t n) {
    static const Function function = Select<false>();
    function(x, h, out, n);
}

// The scalar forms are never inlined: inside the vector forms, which finish their last values
// with them, an optimising build would fuse their multiplications and additions for the vector
// target, each form differently, and the sums into zeros would lose the bits of the writing form.
__attribute__((noinline)) void CoreRadioComplexMultiply::MultiplyScalar(const complex_t* x,
                                                                        const complex_t* h, complex_t* out,
                                                                        uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) {
        // As MultiplyAccumulateScalar into a zero.
        float re = 0.0f;
        float im = 0.0f;
        re += x[k].re * h[k].re - x[k].im * h[k].im;
        im += x[k].re * h[k].im + x[k].im * h[k].re;
        out[k] = {re, im};
    }
}

__attribute__((noinline)) void CoreRadioComplexMultiply::MultiplyAccumulateScalar(const complex_t* x,
                                                                                  const complex_t* h,
                                                                                  complex_t* acc,
                                                                                  uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) {
        acc[k].re += x[k].re * h[k].re - x[k].im * h[k].im;
        acc[k].im += x[k].re * h[k].im + x[k].im * h[k].re;
    }
}
