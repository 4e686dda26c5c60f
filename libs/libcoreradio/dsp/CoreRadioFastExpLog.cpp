#include "dsp/CoreRadioFastExpLog.h"

#include <emmintrin.h>

#include <cmath>

namespace {

inline __m128 Select(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

inline __m128 Poly(__m128 x, const float* c, int count) {
    __m128 p = _mm_set1_ps(c[0]);
    for (int k = 1; k < count; ++k) {
        p = _mm_add_ps(_mm_mul_ps(p, x), _mm_set1_ps(c[k]));
    }
    return p;
}

}  // namespace

void CoreRadioFastLog10Magnitude(const float* in, float* out, size_t n) {
    static const float kLog[] = {7.0376836292e-2f,  -1.1514610310e-1f, 1.1676998740e-1f,
                                 -1.2420140846e-1f, 1.4249322787e-1f,  -1.6668057665e-1f,
                                 2.0000714765e-1f,  -2.4999993993e-1f, 3.3333331174e-1f};
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 floatMin = _mm_set1_ps(std::numeric_limits<float>::min());
    const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
    const __m128 minusInfinity = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 x = _mm_and_ps(_mm_loadu_ps(in + i), absMask);
        const __m128 tiny = _mm_cmplt_ps(x, floatMin);
        const __m128 scaled = Select(tiny, _mm_mul_ps(x, _mm_set1_ps(16777216.0f)), x);
        const __m128i bits = _mm_castps_si128(scaled);
        __m128i e =
            _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xff)), _mm_set1_epi32(126));
        e = _mm_sub_epi32(e, _mm_and_si128(_mm_castps_si128(tiny), _mm_set1_epi32(24)));
        __m128 m = _mm_castsi128_ps(
            _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007fffff)), _mm_set1_epi32(0x3f000000)));
        const __m128 low = _mm_cmplt_ps(m, _mm_set1_ps(0.707106781186547524f));
        e = _mm_add_epi32(e, _mm_castps_si128(low));  // all ones: minus one
        m = Select(low, _mm_add_ps(m, m), m);
        const __m128 f = _mm_sub_ps(m, one);
        const __m128 z = _mm_mul_ps(f, f);
        const __m128 p = Poly(f, kLog, 9);
        const __m128 ln = _mm_add_ps(f, _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(p, f), z), _mm_mul_ps(half, z)));
        const __m128 result = _mm_add_ps(_mm_mul_ps(ln, _mm_set1_ps(0.434294481903251828f)),
                                         _mm_mul_ps(_mm_cvtepi32_ps(e), _mm_set1_ps(0.301029995663981195f)));
        // Zero gives -inf; infinity and NaN pass through (|x| is never negative).
        const __m128 special = Select(_mm_cmpeq_ps(x, zero), minusInfinity, x);
        const __m128 normal = _mm_and_ps(_mm_cmpgt_ps(x, zero), _mm_cmplt_ps(x, infinity));
        _mm_storeu_ps(out + i, Select(normal, result, special));
    }
    for (; i < n; ++i) {
        out[i] = CoreRadioFastLog10(std::fabs(in[i]));
    }
}

void CoreRadioFastExp10(const float* in, float* out, size_t n) {
    static const float kExp[] = {1.9875691500e-4f, 1.3981999507e-3f, 8.3334519073e-3f,
                                 4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f};
    const __m128 lowest = _mm_set1_ps(-37.9f);
    const __m128 highest = _mm_set1_ps(38.2f);
    const __m128 one = _mm_set1_ps(1.0f);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 g = _mm_loadu_ps(in + i);
        const __m128 below = _mm_cmplt_ps(g, lowest);
        const __m128 above = _mm_cmpgt_ps(g, highest);
        const __m128 clamped = Select(below, lowest, Select(above, highest, g));
        const __m128 t = _mm_mul_ps(clamped, _mm_set1_ps(3.32192809488736235f));
        const __m128 rounding =
            Select(_mm_cmplt_ps(t, _mm_setzero_ps()), _mm_set1_ps(-0.5f), _mm_set1_ps(0.5f));
        const __m128i n32 = _mm_cvttps_epi32(_mm_add_ps(t, rounding));
        const __m128 nf = _mm_cvtepi32_ps(n32);
        const __m128 r =
            _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(clamped, _mm_mul_ps(nf, _mm_set1_ps(0.301025390625f))),
                                  _mm_mul_ps(nf, _mm_set1_ps(4.605038981195e-06f))),
                       _mm_set1_ps(2.30258509299404568f));
        const __m128 p = Poly(r, kExp, 6);
        const __m128 er = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p, _mm_mul_ps(r, r)), r), one);
        const __m128 scale = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(n32, _mm_set1_epi32(127)), 23));
        const __m128 result = _mm_mul_ps(er, scale);
        const __m128 special = Select(below, _mm_setzero_ps(),
                                      Select(above, _mm_set1_ps(std::numeric_limits<float>::infinity()), g));
        const __m128 inRange = _mm_and_ps(_mm_cmpge_ps(g, lowest), _mm_cmple_ps(g, highest));
        _mm_storeu_ps(out + i, Select(inRange, result, special));
    }
    for (; i < n; ++i) {
        out[i] = CoreRadioFastExp10(in[i]);
    }
}
