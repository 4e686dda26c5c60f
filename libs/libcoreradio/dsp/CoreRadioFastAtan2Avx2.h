#pragma once

#include <immintrin.h>

// CoreRadioFastAtan2 for eight floats at a time with AVX2, for the kernels that run it over
// blocks: the scalar form's operations in the same order, without fused multiply-adds, so that
// every lane has the bits the scalar form gives it. Its selects are blends (on the sign bits where
// the scalar form tests them), and the quotient is taken in every lane and dropped where the
// scalar form does not take it.
__attribute__((target("avx2"))) inline __m256 CoreRadioFastAtan2Avx2(__m256 y, __m256 x) {
    const __m256 signMask = _mm256_set1_ps(-0.0f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 halfPi = _mm256_set1_ps(static_cast<float>(1.57079632679489661923));
    const __m256 pi = _mm256_set1_ps(static_cast<float>(3.14159265358979323846));
    const __m256 c1 = _mm256_set1_ps(static_cast<float>(0.9998660));
    const __m256 c3 = _mm256_set1_ps(static_cast<float>(-0.3302995));
    const __m256 c5 = _mm256_set1_ps(static_cast<float>(0.1801410));
    const __m256 c7 = _mm256_set1_ps(static_cast<float>(-0.0851330));
    const __m256 c9 = _mm256_set1_ps(static_cast<float>(0.0208351));
    const __m256 ax = _mm256_andnot_ps(signMask, x);
    const __m256 ay = _mm256_andnot_ps(signMask, y);
    const __m256 steep = _mm256_cmp_ps(ay, ax, _CMP_GT_OQ);
    const __m256 hi = _mm256_blendv_ps(ax, ay, steep);
    const __m256 lo = _mm256_blendv_ps(ay, ax, steep);
    const __m256 z = _mm256_blendv_ps(_mm256_div_ps(lo, hi), zero, _mm256_cmp_ps(hi, zero, _CMP_EQ_OQ));
    const __m256 z2 = _mm256_mul_ps(z, z);
    const __m256 z4 = _mm256_mul_ps(z2, z2);
    const __m256 inner = _mm256_add_ps(_mm256_add_ps(c5, _mm256_mul_ps(z2, c7)), _mm256_mul_ps(z4, c9));
    const __m256 outer = _mm256_add_ps(_mm256_add_ps(c1, _mm256_mul_ps(z2, c3)), _mm256_mul_ps(z4, inner));
    __m256 a = _mm256_mul_ps(z, outer);
    a = _mm256_blendv_ps(a, _mm256_sub_ps(halfPi, a), steep);
    a = _mm256_blendv_ps(a, _mm256_sub_ps(pi, a), x);
    return _mm256_blendv_ps(a, _mm256_xor_ps(a, signMask), y);
}
