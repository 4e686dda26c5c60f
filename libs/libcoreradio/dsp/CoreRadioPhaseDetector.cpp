/*
 * Computes the phase error of each sample after turning it by the loop's phasor. Detect picks a
 * kernel once, by CPU: DetectAvx2 handles groups of four and passes the rest to DetectSpan, while
 * DetectPlain gives DetectSpan the whole span. DetectScalar goes through DetectSpan one sample at
 * a time. The kernels must agree bit for bit, so a change to the arithmetic in one has to be made
 * in the other.
 */
#include "dsp/CoreRadioPhaseDetector.h"

#include <immintrin.h>

#include "dsp/CoreRadioFastAtan2.h"

namespace {

// The loop body both forms share; the AVX2 form is the same code compiled for that target, which
// the compiler vectorises (the arctangent is written with selects).
inline __attribute__((always_inline)) void DetectSpan(const complex_t* __restrict p,
                                                      const double* __restrict cosines,
                                                      const double* __restrict sines, uint32_t n,
                                                      double* __restrict errors,
                                                      complex_t* __restrict turned) {
    // Sample k depends on element k of the inputs alone, so a span can be split at any point
    // without changing the results; the tail of DetectAvx2 and DetectScalar rely on this.
    for (uint32_t k = 0; k < n; ++k) {
        const double pr = p[k].re;
        const double pi = p[k].im;
        const double c = cosines[k];
        const double s = sines[k];
        const double zr = pr * c - pi * s;
        const double zi = pr * s + pi * c;
        const double e = CoreRadioFastAtan2(zi, zr);
        // NaN is the one value unequal to itself, so this test replaces it with 0.
        errors[k] = e == e ? e : 0.0;
        if (turned != nullptr) {
            turned[k] = {static_cast<float>(zr), static_cast<float>(zi)};
        }
    }
}

// The scalar form's operations, four samples at a time: the selects of the arctangent are blends
// (on the sign bits where the scalar form tests them), and the quotient is taken in every lane and
// dropped where the scalar form does not take it.
__attribute__((target("avx2"))) void DetectAvx2(const complex_t* __restrict p,
                                                const double* __restrict cosines,
                                                const double* __restrict sines, uint32_t n,
                                                double* __restrict errors, complex_t* __restrict turned) {
    const __m256d signMask = _mm256_set1_pd(-0.0);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d halfPi = _mm256_set1_pd(1.57079632679489661923);
    const __m256d pi = _mm256_set1_pd(3.14159265358979323846);
    // Coefficients of an odd polynomial for the arctangent on [0, 1]; they have to match those of
    // CoreRadioFastAtan2, or the vector and tail samples would differ.
    const __m256d c1 = _mm256_set1_pd(0.9998660);
    const __m256d c3 = _mm256_set1_pd(-0.3302995);
    const __m256d c5 = _mm256_set1_pd(0.1801410);
    const __m256d c7 = _mm256_set1_pd(-0.0851330);
    const __m256d c9 = _mm256_set1_pd(0.0208351);
    const float* in = reinterpret_cast<const float*>(p);
    uint32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128 a = _mm_loadu_ps(in + 2 * k);
        const __m128 b = _mm_loadu_ps(in + 2 * k + 4);
        // a holds re0 im0 re1 im1 and b holds re2 im2 re3 im3; the shuffles gather the four real
        // and the four imaginary parts, in sample order.
        const __m256d pr = _mm256_cvtps_pd(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m256d pim = _mm256_cvtps_pd(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m256d c = _mm256_loadu_pd(cosines + k);
        const __m256d s = _mm256_loadu_pd(sines + k);
        // Multiply and add stay separate here: a fused form rounds once instead of twice and would
        // change the last bits against DetectSpan.
        const __m256d zr = _mm256_sub_pd(_mm256_mul_pd(pr, c), _mm256_mul_pd(pim, s));
        const __m256d zi = _mm256_add_pd(_mm256_mul_pd(pr, s), _mm256_mul_pd(pim, c));

        const __m256d ax = _mm256_andnot_pd(signMask, zr);
        const __m256d ay = _mm256_andnot_pd(signMask, zi);
        // Dividing the smaller magnitude by the larger keeps the quotient within [0, 1]; steep
        // marks the lanes where the imaginary part is the larger.
        const __m256d steep = _mm256_cmp_pd(ay, ax, _CMP_GT_OQ);
        const __m256d hi = _mm256_blendv_pd(ax, ay, steep);
        const __m256d lo = _mm256_blendv_pd(ay, ax, steep);
        // hi is 0 only when both parts are 0; the 0/0 quotient is then replaced by 0 so that the
        // sign steps below still work on a number.
        const __m256d z = _mm256_blendv_pd(_mm256_div_pd(lo, hi), zero, _mm256_cmp_pd(hi, zero, _CMP_EQ_OQ));
        const __m256d z2 = _mm256_mul_pd(z, z);
        const __m256d z4 = _mm256_mul_pd(z2, z2);
        const __m256d inner = _mm256_add_pd(_mm256_add_pd(c5, _mm256_mul_pd(z2, c7)), _mm256_mul_pd(z4, c9));
        const __m256d outer =
            _mm256_add_pd(_mm256_add_pd(c1, _mm256_mul_pd(z2, c3)), _mm256_mul_pd(z4, inner));
        __m256d e = _mm256_mul_pd(z, outer);
        // Undoes the folding, in this order. For zr = -1, zi = -2 the quotient 0.5 gives 0.46365;
        // steep makes it pi/2 - 0.46365 = 1.10715, the negative zr makes it pi - 1.10715 =
        // 2.03444, and the negative zi flips it to -2.03444.
        e = _mm256_blendv_pd(e, _mm256_sub_pd(halfPi, e), steep);
        e = _mm256_blendv_pd(e, _mm256_sub_pd(pi, e), zr);
        e = _mm256_blendv_pd(e, _mm256_xor_pd(e, signMask), zi);
        // The ordered compare is all zero bits in a NaN lane, so the AND writes 0 there and leaves
        // other lanes as they are.
        _mm256_storeu_pd(errors + k, _mm256_and_pd(e, _mm256_cmp_pd(e, e, _CMP_ORD_Q)));
        if (turned != nullptr) {
            const __m128 tr = _mm256_cvtpd_ps(zr);
            const __m128 ti = _mm256_cvtpd_ps(zi);
            float* out = reinterpret_cast<float*>(turned + k);
            // Interleaves the parts back into re, im pairs: the low halves give samples 0 and 1,
            // the high halves 2 and 3.
            _mm_storeu_ps(out, _mm_unpacklo_ps(tr, ti));
            _mm_storeu_ps(out + 4, _mm_unpackhi_ps(tr, ti));
        }
    }
    // Takes the last 0 to 3 samples: with n = 10 the loop stops at k = 8 and two are left. turned
    // is tested first so that a null pointer is passed on as null, not offset by k.
    DetectSpan(p + k, cosines + k, sines + k, n - k, errors + k, turned != nullptr ? turned + k : nullptr);
}

void DetectPlain(const complex_t* p, const double* cosines, const double* sines, uint32_t n, double* errors,
                 complex_t* turned) {
    DetectSpan(p, cosines, sines, n, errors, turned);
}

using DetectKernel = void (*)(const complex_t*, const double*, const double*, uint32_t, double*, complex_t*);

DetectKernel ChooseKernel() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? DetectAvx2 : DetectPlain;
}

}  // namespace

void CoreRadioPhaseDetector::Detect(const complex_t* p, const double* cosines, const double* sines,
                                    uint32_t n, double* errors, complex_t* turned) {
    // A function-local static is initialised once, even when several threads make the first call
    // together; later calls reuse the chosen kernel.
    static const DetectKernel kernel = ChooseKernel();
    kernel(p, cosines, sines, n, errors, turned);
}

void CoreRadioPhaseDetector::DetectScalar(const complex_t* p, const double* cosines, const double* sines,
                                          uint32_t n, double* errors, complex_t* turned) {
    for (uint32_t k = 0; k < n; ++k) {
        DetectSpan(p + k, cosines + k, sines + k, 1, errors + k, turned != nullptr ? turned + k : nullptr);
    }
}
