/*
 * Computes log10|x| and 10^x over float arrays, four lanes at a time with SSE2 or eight with AVX2.
 * Each public block function chooses its variant on the first call from a CPU check and afterwards
 * calls through the stored pointer. The AVX2 loops hand what is left to the SSE2 functions, and
 * those hand their last values to the inline single forms of the header. All forms share constants
 * and order of operations, so a change to one must be made in the others, or a value's result
 * would depend on its position in the array.
 */
#include "dsp/CoreRadioFastExpLog.h"

#include <immintrin.h>

#include <cmath>

namespace {

// Picks a or b bit by bit, so each mask lane must be all ones or all zeros, as the comparisons
// produce. Both inputs are already computed, so an unwanted lane may hold anything.
inline __m128 Select(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Horner's scheme with the highest power first: count coefficients give a polynomial of degree
// count - 1, and count must be at least 1.
inline __m128 Poly(__m128 x, const float* c, int count) {
    __m128 p = _mm_set1_ps(c[0]);
    for (int k = 1; k < count; ++k) {
        p = _mm_add_ps(_mm_mul_ps(p, x), _mm_set1_ps(c[k]));
    }
    return p;
}

// Writes |x| as m 2^e with m in [sqrt(0.5), sqrt(2)) and returns ln(m) log10(e) + e log10(2). For
// x = 8 the exponent field is 130, giving e = 4 and m = 0.5; the low step turns these into e = 3
// and m = 1, so f = 0 and the result is 3 x 0.30103 = 0.90309. A group is loaded in full before it
// is stored, so out may be in.
void Log10MagnitudeSse2(const float* in, float* out, size_t n) {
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
        // The factor is 2^24: the smallest denormal, 2^-149, becomes 2^-125, which is a normal
        // number. Zero also counts as tiny, but its lane is replaced at the end.
        const __m128 scaled = Select(tiny, _mm_mul_ps(x, _mm_set1_ps(16777216.0f)), x);
        const __m128i bits = _mm_castps_si128(scaled);
        // 126 is subtracted, not the usual bias of 127, because the mantissa is placed in [0.5, 1)
        // below.
        __m128i e =
            _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xff)), _mm_set1_epi32(126));
        // The mask keeps 24 in the tiny lanes and 0 in the others, which undoes the scaling by
        // 2^24.
        e = _mm_sub_epi32(e, _mm_and_si128(_mm_castps_si128(tiny), _mm_set1_epi32(24)));
        __m128 m = _mm_castsi128_ps(
            _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007fffff)), _mm_set1_epi32(0x3f000000)));
        // Doubling m while lowering e by one leaves m 2^e unchanged and keeps f between about
        // -0.293 and 0.414, the range in which the polynomial is used.
        const __m128 low = _mm_cmplt_ps(m, _mm_set1_ps(0.707106781186547524f));
        e = _mm_add_epi32(e, _mm_castps_si128(low));  // all ones: minus one
        m = Select(low, _mm_add_ps(m, m), m);
        const __m128 f = _mm_sub_ps(m, one);
        const __m128 z = _mm_mul_ps(f, f);
        const __m128 p = Poly(f, kLog, 9);
        // ln(1 + f) = f - f^2/2 + f^3 P(f). The small correction is summed first and added to f
        // last, which loses the least to rounding.
        const __m128 ln = _mm_add_ps(f, _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(p, f), z), _mm_mul_ps(half, z)));
        const __m128 result = _mm_add_ps(_mm_mul_ps(ln, _mm_set1_ps(0.434294481903251828f)),
                                         _mm_mul_ps(_mm_cvtepi32_ps(e), _mm_set1_ps(0.301029995663981195f)));
        // Zero gives -inf; infinity and NaN pass through (|x| is never negative).
        const __m128 special = Select(_mm_cmpeq_ps(x, zero), minusInfinity, x);
        // Both comparisons are false for NaN, so such a lane takes the special value, which is x
        // itself.
        const __m128 normal = _mm_and_ps(_mm_cmpgt_ps(x, zero), _mm_cmplt_ps(x, infinity));
        _mm_storeu_ps(out + i, Select(normal, result, special));
    }
    // The single form gives NaN for negative values, so the sign is removed here as the mask does
    // above.
    for (; i < n; ++i) {
        out[i] = CoreRadioFastLog10(std::fabs(in[i]));
    }
}

// Computes 10^g as 2^n e^r, with n the integer nearest to g log2(10) and r the remainder times
// ln(10). For g = 2, t = 6.644 gives n = 7, r = (2 - 2.10721) x 2.302585 = -0.24686 and e^r =
// 0.78125, and 0.78125 x 128 = 100.
void Exp10Sse2(const float* in, float* out, size_t n) {
    static const float kExp[] = {1.9875691500e-4f, 1.3981999507e-3f, 8.3334519073e-3f,
                                 4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f};
    // These limits keep n within -126 ... 127, so n + 127 stays within 1 ... 254 and the scale
    // built from it is a normal float. Widening them would let the exponent field run into zero or
    // infinity.
    const __m128 lowest = _mm_set1_ps(-37.9f);
    const __m128 highest = _mm_set1_ps(38.2f);
    const __m128 one = _mm_set1_ps(1.0f);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 g = _mm_loadu_ps(in + i);
        const __m128 below = _mm_cmplt_ps(g, lowest);
        const __m128 above = _mm_cmpgt_ps(g, highest);
        // A NaN fails both comparisons and stays NaN here. The conversion below then yields a
        // meaningless integer for that lane, which the final select discards.
        const __m128 clamped = Select(below, lowest, Select(above, highest, g));
        const __m128 t = _mm_mul_ps(clamped, _mm_set1_ps(3.32192809488736235f));
        // Adding a half with the sign of t and then truncating rounds to nearest: -6.64 becomes
        // -7.14 and then -7.
        const __m128 rounding =
            Select(_mm_cmplt_ps(t, _mm_setzero_ps()), _mm_set1_ps(-0.5f), _mm_set1_ps(0.5f));
        const __m128i n32 = _mm_cvttps_epi32(_mm_add_ps(t, rounding));
        const __m128 nf = _mm_cvtepi32_ps(n32);
        // The high part of log10(2) is 1233/4096, which has 11 significant bits; times an n of at
        // most 7 bits it is exact in a float. Subtracting it first, then the low part, keeps the
        // digits of r that a single product would round away.
        const __m128 r =
            _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(clamped, _mm_mul_ps(nf, _mm_set1_ps(0.301025390625f))),
                                  _mm_mul_ps(nf, _mm_set1_ps(4.605038981195e-06f))),
                       _mm_set1_ps(2.30258509299404568f));
        const __m128 p = Poly(r, kExp, 6);
        // e^r = 1 + r + r^2 P(r), with the largest term added last.
        const __m128 er = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p, _mm_mul_ps(r, r)), r), one);
        // Puts n + 127 into the exponent field with a zero mantissa, which is the float 2^n: n = 7
        // gives 134 and so 128.
        const __m128 scale = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(n32, _mm_set1_epi32(127)), 23));
        const __m128 result = _mm_mul_ps(er, scale);
        const __m128 special = Select(below, _mm_setzero_ps(),
                                      Select(above, _mm_set1_ps(std::numeric_limits<float>::infinity()), g));
        // False for NaN as well as for both overruns, so NaN reaches the output through the g in
        // special.
        const __m128 inRange = _mm_and_ps(_mm_cmpge_ps(g, lowest), _mm_cmple_ps(g, highest));
        _mm_storeu_ps(out + i, Select(inRange, result, special));
    }
    for (; i < n; ++i) {
        out[i] = CoreRadioFastExp10(in[i]);
    }
}

// The same steps eight lanes at a time (no fused multiply-add, so the same bits as the SSE2 and
// single forms).
__attribute__((target("avx2"))) inline __m256 Select8(__m256 mask, __m256 a, __m256 b) {
    return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b));
}

// Multiply and add stay separate and round twice per step, as in Poly; a fused step would change
// the last bits.
__attribute__((target("avx2"))) inline __m256 Poly8(__m256 x, const float* c, int count) {
    __m256 p = _mm256_set1_ps(c[0]);
    for (int k = 1; k < count; ++k) {
        p = _mm256_add_ps(_mm256_mul_ps(p, x), _mm256_set1_ps(c[k]));
    }
    return p;
}

// Contains AVX2 instructions whatever the rest of the build targets, so it may be called only once
// HasAvx2 has returned true.
__attribute__((target("avx2"))) void Log10MagnitudeAvx2(const float* in, float* out, size_t n) {
    static const float kLog[] = {7.0376836292e-2f,  -1.1514610310e-1f, 1.1676998740e-1f,
                                 -1.2420140846e-1f, 1.4249322787e-1f,  -1.6668057665e-1f,
                                 2.0000714765e-1f,  -2.4999993993e-1f, 3.3333331174e-1f};
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 floatMin = _mm256_set1_ps(std::numeric_limits<float>::min());
    const __m256 infinity = _mm256_set1_ps(std::numeric_limits<float>::infinity());
    const __m256 minusInfinity = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 x = _mm256_and_ps(_mm256_loadu_ps(in + i), absMask);
        // The ordered comparisons are false for NaN, matching the SSE2 ones.
        const __m256 tiny = _mm256_cmp_ps(x, floatMin, _CMP_LT_OQ);
        const __m256 scaled = Select8(tiny, _mm256_mul_ps(x, _mm256_set1_ps(16777216.0f)), x);
        const __m256i bits = _mm256_castps_si256(scaled);
        __m256i e = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(0xff)),
                                     _mm256_set1_epi32(126));
        e = _mm256_sub_epi32(e, _mm256_and_si256(_mm256_castps_si256(tiny), _mm256_set1_epi32(24)));
        __m256 m = _mm256_castsi256_ps(_mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x007fffff)),
                                                       _mm256_set1_epi32(0x3f000000)));
        const __m256 low = _mm256_cmp_ps(m, _mm256_set1_ps(0.707106781186547524f), _CMP_LT_OQ);
        e = _mm256_add_epi32(e, _mm256_castps_si256(low));  // all ones: minus one
        m = Select8(low, _mm256_add_ps(m, m), m);
        const __m256 f = _mm256_sub_ps(m, one);
        const __m256 z = _mm256_mul_ps(f, f);
        const __m256 p = Poly8(f, kLog, 9);
        const __m256 ln =
            _mm256_add_ps(f, _mm256_sub_ps(_mm256_mul_ps(_mm256_mul_ps(p, f), z), _mm256_mul_ps(half, z)));
        const __m256 result =
            _mm256_add_ps(_mm256_mul_ps(ln, _mm256_set1_ps(0.434294481903251828f)),
                          _mm256_mul_ps(_mm256_cvtepi32_ps(e), _mm256_set1_ps(0.301029995663981195f)));
        const __m256 special = Select8(_mm256_cmp_ps(x, zero, _CMP_EQ_OQ), minusInfinity, x);
        const __m256 normal =
            _mm256_and_ps(_mm256_cmp_ps(x, zero, _CMP_GT_OQ), _mm256_cmp_ps(x, infinity, _CMP_LT_OQ));
        _mm256_storeu_ps(out + i, Select8(normal, result, special));
    }
    // At most seven values remain. With n = 15, eight are done here, four by the SSE2 loop and
    // three by the single form; a remainder of zero does nothing.
    Log10MagnitudeSse2(in + i, out + i, n - i);
}

// Needs AVX2 just as the logarithm does, and uses the same limits and constants as Exp10Sse2,
// since the tail of the array goes there.
__attribute__((target("avx2"))) void Exp10Avx2(const float* in, float* out, size_t n) {
    static const float kExp[] = {1.9875691500e-4f, 1.3981999507e-3f, 8.3334519073e-3f,
                                 4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f};
    const __m256 lowest = _mm256_set1_ps(-37.9f);
    const __m256 highest = _mm256_set1_ps(38.2f);
    const __m256 one = _mm256_set1_ps(1.0f);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 g = _mm256_loadu_ps(in + i);
        const __m256 below = _mm256_cmp_ps(g, lowest, _CMP_LT_OQ);
        const __m256 above = _mm256_cmp_ps(g, highest, _CMP_GT_OQ);
        const __m256 clamped = Select8(below, lowest, Select8(above, highest, g));
        const __m256 t = _mm256_mul_ps(clamped, _mm256_set1_ps(3.32192809488736235f));
        const __m256 rounding = Select8(_mm256_cmp_ps(t, _mm256_setzero_ps(), _CMP_LT_OQ),
                                        _mm256_set1_ps(-0.5f), _mm256_set1_ps(0.5f));
        const __m256i n32 = _mm256_cvttps_epi32(_mm256_add_ps(t, rounding));
        const __m256 nf = _mm256_cvtepi32_ps(n32);
        const __m256 r = _mm256_mul_ps(
            _mm256_sub_ps(_mm256_sub_ps(clamped, _mm256_mul_ps(nf, _mm256_set1_ps(0.301025390625f))),
                          _mm256_mul_ps(nf, _mm256_set1_ps(4.605038981195e-06f))),
            _mm256_set1_ps(2.30258509299404568f));
        const __m256 p = Poly8(r, kExp, 6);
        const __m256 er = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(p, _mm256_mul_ps(r, r)), r), one);
        const __m256 scale =
            _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_add_epi32(n32, _mm256_set1_epi32(127)), 23));
        const __m256 result = _mm256_mul_ps(er, scale);
        const __m256 special =
            Select8(below, _mm256_setzero_ps(),
                    Select8(above, _mm256_set1_ps(std::numeric_limits<float>::infinity()), g));
        // A g exactly on either limit still takes the computed result, as in the other forms.
        const __m256 inRange =
            _mm256_and_ps(_mm256_cmp_ps(g, lowest, _CMP_GE_OQ), _mm256_cmp_ps(g, highest, _CMP_LE_OQ));
        _mm256_storeu_ps(out + i, Select8(inRange, result, special));
    }
    Exp10Sse2(in + i, out + i, n - i);
}

using BlockFunction = void (*)(const float*, float*, size_t);

// The init call makes the check valid even when it is reached from a static initialiser, before
// the runtime has filled in its CPU data.
bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace

void CoreRadioFastLog10Magnitude(const float* in, float* out, size_t n) {
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const BlockFunction function = HasAvx2() ? Log10MagnitudeAvx2 : Log10MagnitudeSse2;
    function(in, out, n);
}

void CoreRadioFastExp10(const float* in, float* out, size_t n) {
    // Chosen separately from the logarithm, on the first call of this function.
    static const BlockFunction function = HasAvx2() ? Exp10Avx2 : Exp10Sse2;
    function(in, out, n);
}
