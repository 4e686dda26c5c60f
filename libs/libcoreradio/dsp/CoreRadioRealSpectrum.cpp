/*
 * Turns the half-size complex transform of a real block into its full-size spectrum and applies a
 * response in the same pass. The first call of UnpackMultiply picks the AVX2 or the scalar kernel,
 * and later calls reuse that choice. Both kernels rest on UnpackRange, which the vector one needs
 * for bin 0 and for the bins left over after its groups of four. The twiddles must have been made
 * for the same half size.
 */
#include "dsp/CoreRadioRealSpectrum.h"

#include <immintrin.h>

#include <cmath>
#include <numbers>

namespace {

inline complex_t Multiply(complex_t a, complex_t b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// The steps of the scalar form for bins k0 <= k < k1.
void UnpackRange(const complex_t* z, const complex_t* t, const complex_t* r, complex_t* out, uint32_t half,
                 uint32_t k0, uint32_t k1) {
    for (uint32_t k = k0; k < k1; ++k) {
        const complex_t a = z[k];
        // Bin 0 is its own mirror; half - 0 would read past the end of z. With half = 16, bin 1
        // pairs with 15 and bin 8 with itself.
        const complex_t mirror = z[k == 0 ? 0 : half - k];
        const complex_t b{mirror.re, -mirror.im};
        const complex_t s{a.re + b.re, a.im + b.im};
        const complex_t d = Multiply(t[k], complex_t{a.re - b.re, a.im - b.im});
        out[k] = Multiply(r[k], complex_t{s.re + d.re, s.im + d.im});
        out[k + half] = Multiply(r[k + half], complex_t{s.re - d.re, s.im - d.im});
    }
}

// Four complex products a b per vector: (ar br - ai bi, ai br + ar bi).
__attribute__((target("avx2,fma"))) inline __m256 MultiplyAvx2(__m256 a, __m256 b) {
    const __m256 swapped = _mm256_permute_ps(a, 0xB1);
    // fmaddsub subtracts in the even lanes and adds in the odd ones, which gives the real and
    // imaginary parts in one step.
    return _mm256_fmaddsub_ps(a, _mm256_moveldup_ps(b), _mm256_mul_ps(swapped, _mm256_movehdup_ps(b)));
}

__attribute__((target("avx2,fma"))) void UnpackMultiplyAvx2(const complex_t* z, const complex_t* t,
                                                            const complex_t* r, complex_t* out,
                                                            uint32_t half) {
    if (half == 0) {
        return;
    }
    // Bin 0 goes alone because its mirror does not lie next to those of bins 1 to 3.
    UnpackRange(z, t, r, out, half, 0, 1);
    const auto* zf = reinterpret_cast<const float*>(z);
    const auto* tf = reinterpret_cast<const float*>(t);
    const auto* rf = reinterpret_cast<const float*>(r);
    auto* of = reinterpret_cast<float*>(out);
    const __m256 conjugate = _mm256_setr_ps(0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f);
    uint32_t k = 1;
    // Bins k ... k + 3 mirror h - k - 3 ... h - k: one load, its four complex values reversed.
    for (; k + 4 <= half; k += 4) {
        const __m256 a = _mm256_loadu_ps(zf + 2 * k);
        // With half = 16 and k = 1 this loads bins 12 to 15, which reversed are the partners of 1
        // to 4. The loop condition keeps the index at 1 or more.
        const __m256 mirror = _mm256_loadu_ps(zf + 2 * (half - k - 3));
        // Permuting 64-bit units keeps the two parts of a complex value together.
        const __m256 reversed = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(mirror), 0x1B));
        const __m256 b = _mm256_xor_ps(reversed, conjugate);
        const __m256 s = _mm256_add_ps(a, b);
        const __m256 d = MultiplyAvx2(_mm256_loadu_ps(tf + 2 * k), _mm256_sub_ps(a, b));
        _mm256_storeu_ps(of + 2 * k, MultiplyAvx2(_mm256_loadu_ps(rf + 2 * k), _mm256_add_ps(s, d)));
        _mm256_storeu_ps(of + 2 * (k + half),
                         MultiplyAvx2(_mm256_loadu_ps(rf + 2 * (k + half)), _mm256_sub_ps(s, d)));
    }
    // With half = 16 the vectors cover bins 1 to 12 and this does 13 to 15; below half = 5 it does
    // everything but bin 0.
    UnpackRange(z, t, r, out, half, k, half);
}

using Function = void (*)(const complex_t*, const complex_t*, const complex_t*, complex_t*, uint32_t);

Function Select() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
        return UnpackMultiplyAvx2;
    }
    return CoreRadioRealSpectrum::UnpackMultiplyScalar;
}

}  // namespace

void CoreRadioRealSpectrum::MakeTwiddles(complex_t* t, uint32_t half) {
    for (uint32_t k = 0; k < half; ++k) {
        // The angle is worked out in double and rounded once at the end. k = 0 gives -j, and k =
        // half / 2 gives about -1.
        const double theta = std::numbers::pi * static_cast<double>(k) / static_cast<double>(half);
        // -j (cos theta - j sin theta)
        t[k] = {static_cast<float>(-std::sin(theta)), static_cast<float>(-std::cos(theta))};
    }
}

void CoreRadioRealSpectrum::UnpackMultiply(const complex_t* z, const complex_t* t, const complex_t* r,
                                           complex_t* out, uint32_t half) {
    static const Function function = Select();
    function(z, t, r, out, half);
}

void CoreRadioRealSpectrum::UnpackMultiplyScalar(const complex_t* z, const complex_t* t, const complex_t* r,
                                                 complex_t* out, uint32_t half) {
    UnpackRange(z, t, r, out, half, 0, half);
}
