#include "dsp/CoreRadioDotProduct.h"

#include <immintrin.h>
#include <cstring>

namespace {

using EvenOdd = CoreRadioDotProduct::EvenOdd;

// Lanes 0 and 1 of the result hold the sums of the even and the odd lanes (with every load starting
// at a multiple of the width, the sums of the even and the odd indices).
__attribute__((target("avx"))) inline __m128 FoldToPair(__m256 acc) {
    const __m128 half = _mm_add_ps(_mm256_castps256_ps128(acc), _mm256_extractf128_ps(acc, 1));
    return _mm_add_ps(half, _mm_movehl_ps(half, half));
}

// A folded sum to output o: as its two halves (I and Q of a complex output) or as one value.
inline void StorePair(__m128 pair, float* out, uint64_t o, bool paired) {
    float lanes[4];
    _mm_storeu_ps(lanes, pair);
    if (paired) {
        out[2 * o] = lanes[0];
        out[2 * o + 1] = lanes[1];
    } else {
        out[o] = lanes[0] + lanes[1];
    }
}

__attribute__((target("avx2,fma"))) EvenOdd DotAvx2(const float* w, const float* x, uint32_t n) {
    __m256 acc0 = _mm256_setzero_ps();
    __m256 acc1 = _mm256_setzero_ps();
    __m256 acc2 = _mm256_setzero_ps();
    __m256 acc3 = _mm256_setzero_ps();
    uint32_t k = 0;
    for (; k + 32 <= n; k += 32) {
        acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(w + k), _mm256_loadu_ps(x + k), acc0);
        acc1 = _mm256_fmadd_ps(_mm256_loadu_ps(w + k + 8), _mm256_loadu_ps(x + k + 8), acc1);
        acc2 = _mm256_fmadd_ps(_mm256_loadu_ps(w + k + 16), _mm256_loadu_ps(x + k + 16), acc2);
        acc3 = _mm256_fmadd_ps(_mm256_loadu_ps(w + k + 24), _mm256_loadu_ps(x + k + 24), acc3);
    }
    for (; k + 8 <= n; k += 8) {
        acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(w + k), _mm256_loadu_ps(x + k), acc0);
    }
    if (k < n) {
        // The last 1 ... 7 values through masked loads, which read nothing past the end.
        static const int32_t kMasks[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
        const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kMasks + 8 - (n - k)));
        acc1 = _mm256_fmadd_ps(_mm256_maskload_ps(w + k, mask), _mm256_maskload_ps(x + k, mask), acc1);
    }
    const __m256 acc = _mm256_add_ps(_mm256_add_ps(acc0, acc1), _mm256_add_ps(acc2, acc3));
    float lanes[4];
    _mm_storeu_ps(lanes, FoldToPair(acc));
    return {lanes[0], lanes[1]};
}

__attribute__((target("avx2,fma"))) inline void StoreSum(__m256 acc, float* out, uint64_t o, bool paired) {
    StorePair(FoldToPair(acc), out, o, paired);
}

// kGroup outputs at a time, one accumulator each: the independent chains hide the latency of the
// fused multiply-add, and each load of the taps serves all of them.
template <uint64_t kGroup>
__attribute__((target("avx2,fma"))) inline __attribute__((always_inline)) void DecimGroupAvx2(
    const float* w, const float* p, uint32_t whole, uint32_t rest, __m256i mask, __m256 tailTaps,
    uint32_t stride, float* out, uint64_t o, bool paired) {
    __m256 acc[kGroup];
    for (uint64_t g = 0; g < kGroup; ++g) {
        acc[g] = _mm256_setzero_ps();
    }
    for (uint32_t k = 0; k < whole; k += 8) {
        const __m256 t = _mm256_loadu_ps(w + k);
        for (uint64_t g = 0; g < kGroup; ++g) {
            acc[g] = _mm256_fmadd_ps(t, _mm256_loadu_ps(p + g * stride + k), acc[g]);
        }
    }
    if (rest != 0) {
        for (uint64_t g = 0; g < kGroup; ++g) {
            acc[g] = _mm256_fmadd_ps(tailTaps, _mm256_maskload_ps(p + g * stride + whole, mask), acc[g]);
        }
    }
    for (uint64_t g = 0; g < kGroup; ++g) {
        StoreSum(acc[g], out, o + g, paired);
    }
}

// Eight outputs at a time; the 1 ... 7 left at the end of the block as one smaller group. Every
// output is one chain over its sums in the same order wherever it falls, so its sum is bitwise
// the one it would have had inside a group of eight. (A plain FIR line stops its blocks where its
// history wraps, every 255 outputs for 201 taps, so the last few outputs of each stretch are
// common: run one by one, they would wait on their own chains.)
__attribute__((target("avx2,fma"))) void DecimAvx2(const float* w, const float* x, uint32_t n,
                                                   uint32_t stride, uint64_t outputs, float* out,
                                                   bool paired) {
    static const int32_t kMasks[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
    const uint32_t whole = n & ~7u;
    const uint32_t rest = n - whole;
    const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kMasks + 8 - rest));
    const __m256 tailTaps = rest != 0 ? _mm256_maskload_ps(w + whole, mask) : _mm256_setzero_ps();
    uint64_t o = 0;
    for (; o + 8 <= outputs; o += 8) {
        DecimGroupAvx2<8>(w, x + o * stride, whole, rest, mask, tailTaps, stride, out, o, paired);
    }
    const float* p = x + o * stride;
    switch (outputs - o) {
        case 7:
            DecimGroupAvx2<7>(w, p, whole, rest, mask, tailTaps, stride, out, o, paired);
            break;
        case 6:
            DecimGroupAvx2<6>(w, p, whole, rest, mask, tailTaps, stride, out, o, paired);
            break;
        case 5:
            DecimGroupAvx2<5>(w, p, whole, rest, mask, tailTaps, stride, out, o, paired);
            break;
        case 4:
            DecimGroupAvx2<4>(w, p, whole, rest, mask, tailTaps, stride, out, o, paired);
            break;
        case 3:
            DecimGroupAvx2<3>(w, p, whole, rest, mask, tailTaps, stride, out, o, paired);
            break;
        case 2:
            DecimGroupAvx2<2>(w, p, whole, rest, mask, tailTaps, stride, out, o, paired);
            break;
        case 1:
            DecimGroupAvx2<1>(w, p, whole, rest, mask, tailTaps, stride, out, o, paired);
            break;
        default:
            break;
    }
}

// The sliding sums with the outputs across the lanes: 8 real outputs or 4 complex ones per
// register, each output one chain of fused multiply-adds over its terms. kStep is the floats per
// sample (1 real, 2 complex); a complex filter's taps come paired and are broadcast as a pair.
//
// Loads, not the multiply-adds, set the pace of a sum that loads its samples once per tap and
// register. But taps k and k + 8 / kStep (8 floats further on in the paired taps as in the
// samples) meet the same samples one register apart, so a tile of registers takes the taps of one
// residue, kSlideChunk at a time: for G registers, G + kSlideChunk - 1 loads of samples (and
// kSlideChunk broadcasts) serve G x kSlideChunk multiply-adds. Every output therefore adds its terms in the
// order of the residues (taps 0, 8, 16, ..., then 1, 9, 17, ... for real samples), wherever it falls in a
// block, a tile or a register: how the taps are cut into chunks, or the outputs into tiles, changes no bit,
// and a block that starts at an output gives it the bits of a block that starts before it.
//
// kRegisters registers of 8 output floats, the last of them (with kMasked) holding only the 1 ...
// 7 floats left at the end of a block. Of a chunk's loads only the last can reach past the samples
// of the tile's last output; with kMasked it reads through the mask, so nothing beyond the samples
// of the block's last output is read, nor anything beyond that output written.
template <uint32_t kStep>
__attribute__((target("avx2,fma"))) inline __attribute__((always_inline)) __m256 BroadcastTap(
    const float* w) {
    if constexpr (kStep == 1) {
        return _mm256_broadcast_ss(w);
    } else {
        double pair;
        std::memcpy(&pair, w, sizeof(pair));
        return _mm256_castpd_ps(_mm256_set1_pd(pair));
    }
}

// kTaps taps of one residue (w its first, paired for complex samples; x the samples it meets for
// the tile's first output) into the tile's accumulators.
template <uint32_t kRegisters, uint32_t kTaps, uint32_t kStep, bool kMasked>
__attribute__((target("avx2,fma"))) inline __attribute__((always_inline)) void SlideChunkAvx2(
    const float* w, const float* x, __m256 (&acc)[kRegisters], __m256i mask) {
    __m256 t[kTaps];
#pragma GCC unroll 16
    for (uint32_t m = 0; m < kTaps; ++m) {
        t[m] = BroadcastTap<kStep>(w + 8 * m);
    }
    // Register j of samples meets tap m in the accumulator j - m.
    constexpr uint32_t kLoads = kRegisters + kTaps - 1;
#pragma GCC unroll 16
    for (uint32_t j = 0; j < kLoads; ++j) {
        const __m256 d =
            (kMasked && j == kLoads - 1) ? _mm256_maskload_ps(x + 8 * j, mask) : _mm256_loadu_ps(x + 8 * j);
        const uint32_t first = j + 1 > kTaps ? j + 1 - kTaps : 0;
        const uint32_t last = j < kRegisters - 1 ? j : kRegisters - 1;
#pragma GCC unroll 16
        for (uint32_t g = first; g <= last; ++g) {
            acc[g] = _mm256_fmadd_ps(t[j - g], d, acc[g]);
        }
    }
}

// Taps per chunk and registers per tile, measured on Zen 3 over the half-band stages (86 taps
// complex, 32 real) and the audio FIR filters (63 to 201 taps real): 4 x 11 takes 11
// accumulators, 4 taps and one register of samples, 16 in all. Tiles of 8 or fewer leave the
// multiply-adds waiting on their own chains (4.8 against 4.3 ns a sample for 201 taps).
constexpr uint32_t kSlideChunk = 4;
constexpr uint32_t kSlideTile = 11;

// The last 1 ... kSlideChunk - 1 taps of a residue as one shorter chunk.
template <uint32_t kRegisters, uint32_t kStep, bool kMasked, uint32_t kTaps = kSlideChunk - 1>
__attribute__((target("avx2,fma"))) inline __attribute__((always_inline)) void SlideShortChunkAvx2(
    uint32_t taps, const float* w, const float* x, __m256 (&acc)[kRegisters], __m256i mask) {
    if constexpr (kTaps > 0) {
        if (taps == kTaps) {
            SlideChunkAvx2<kRegisters, kTaps, kStep, kMasked>(w, x, acc, mask);
        } else {
            SlideShortChunkAvx2<kRegisters, kStep, kMasked, kTaps - 1>(taps, w, x, acc, mask);
        }
    }
}

template <uint32_t kRegisters, uint32_t kStep, bool kMasked>
__attribute__((target("avx2,fma"))) void SlideTileAvx2(const float* w, const float* x, uint32_t taps,
                                                       float* out, __m256i mask) {
    constexpr uint32_t kResidues = 8 / kStep;
    constexpr uint32_t kSpan = kResidues * kSlideChunk;  // taps from one chunk to the next
    __m256 acc[kRegisters];
#pragma GCC unroll 16
    for (uint32_t g = 0; g < kRegisters; ++g) {
        acc[g] = _mm256_setzero_ps();
    }
    for (uint32_t r = 0; r < kResidues && r < taps; ++r) {
        uint32_t k = r;
        for (; k + kSpan - kResidues < taps; k += kSpan) {
            SlideChunkAvx2<kRegisters, kSlideChunk, kStep, kMasked>(w + kStep * k, x + kStep * k, acc, mask);
        }
        if (k < taps) {
            SlideShortChunkAvx2<kRegisters, kStep, kMasked>((taps - 1 - k) / kResidues + 1, w + kStep * k,
                                                            x + kStep * k, acc, mask);
        }
    }
    constexpr uint32_t kWhole = kMasked ? kRegisters - 1 : kRegisters;
#pragma GCC unroll 16
    for (uint32_t g = 0; g < kWhole; ++g) {
        _mm256_storeu_ps(out + 8 * g, acc[g]);
    }
    if constexpr (kMasked) {
        _mm256_maskstore_ps(out + 8 * kWhole, mask, acc[kWhole]);
    }
}

// A tile of 1 ... kSlideTile registers, picked at run time.
template <uint32_t kStep, bool kMasked, uint32_t kRegisters = kSlideTile>
__attribute__((target("avx2,fma"))) inline __attribute__((always_inline)) void SlideAnyTileAvx2(
    const float* w, const float* x, uint32_t taps, uint32_t registers, float* out, __m256i mask) {
    if constexpr (kRegisters > 0) {
        if (registers == kRegisters) {
            SlideTileAvx2<kRegisters, kStep, kMasked>(w, x, taps, out, mask);
        } else {
            SlideAnyTileAvx2<kStep, kMasked, kRegisters - 1>(w, x, taps, registers, out, mask);
        }
    }
}

// The block's registers spread evenly over as few tiles as hold them (the 32 registers of a
// 255-output stretch of a 201-tap FIR line run as 11 + 11 + 10, a block of 23 as 8 + 8 + 7 rather
// than 11 + 11 + 1): the accumulators of a small tile cannot hide the latency of the multiply-add.
// The last register of the last tile is masked when the block's floats end inside it.
template <uint32_t kStep>
__attribute__((target("avx2,fma"))) void SlideAvx2(const float* w, const float* x, uint32_t taps,
                                                   uint64_t outputs, float* out) {
    static const int32_t kMasks[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
    const uint64_t floats = outputs * kStep;
    if (floats == 0) {
        return;
    }
    const uint64_t registers = (floats + 7) / 8;
    const uint64_t tiles = (registers + kSlideTile - 1) / kSlideTile;
    const auto small = static_cast<uint32_t>(registers / tiles);  // registers of the smaller tiles
    const uint64_t large = registers % tiles;                     // tiles with one register more
    const auto tail = static_cast<uint32_t>(floats % 8);
    const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kMasks + 8 - tail));
    uint64_t f = 0;
    for (uint64_t tile = 0; tile + 1 < tiles; ++tile) {
        const uint32_t size = tile < large ? small + 1 : small;
        SlideAnyTileAvx2<kStep, false>(w, x + f, taps, size, out + f, mask);
        f += 8 * size;
    }
    // The larger tiles come first: the last has the smaller size.
    if (tail != 0) {
        SlideAnyTileAvx2<kStep, true>(w, x + f, taps, small, out + f, mask);
    } else {
        SlideAnyTileAvx2<kStep, false>(w, x + f, taps, small, out + f, mask);
    }
}

__attribute__((target("avx512f"))) inline void StoreSum512(__m512 acc, float* out, uint64_t o, bool paired) {
    // Lanes at even positions hold even indices (every load starts at a multiple of 16).
    // The masked forms of the shuffle and the extraction: the plain ones start from an undefined
    // register, which this compiler's sanitised builds take for an uninitialised value.
    const __m512 upper = _mm512_mask_shuffle_f32x4(acc, 0xffff, acc, acc, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 folded = _mm256_castpd_ps(_mm512_mask_extractf64x4_pd(
        _mm256_setzero_pd(), 0xf, _mm512_castps_pd(_mm512_add_ps(acc, upper)), 0));
    StorePair(FoldToPair(folded), out, o, paired);
}

// The AVX2 kernel's scheme with sixteen lanes: eight outputs at a time, one accumulator each, the
// last 1 ... 15 values of each sum through masked loads (which read nothing past the end).
__attribute__((target("avx512f"))) void DecimAvx512(const float* w, const float* x, uint32_t n,
                                                    uint32_t stride, uint64_t outputs, float* out,
                                                    bool paired) {
    const uint32_t whole = n & ~15u;
    const uint32_t rest = n - whole;
    const __mmask16 mask = static_cast<__mmask16>((1u << rest) - 1u);
    const __m512 tailTaps = _mm512_maskz_loadu_ps(mask, w + whole);
    constexpr uint64_t kGroup = 8;
    uint64_t o = 0;
    for (; o + kGroup <= outputs; o += kGroup) {
        const float* p = x + o * stride;
        __m512 acc[kGroup];
        for (uint64_t g = 0; g < kGroup; ++g) {
            acc[g] = _mm512_setzero_ps();
        }
        for (uint32_t k = 0; k < whole; k += 16) {
            const __m512 t = _mm512_loadu_ps(w + k);
            for (uint64_t g = 0; g < kGroup; ++g) {
                acc[g] = _mm512_fmadd_ps(t, _mm512_loadu_ps(p + g * stride + k), acc[g]);
            }
        }
        if (rest != 0) {
            for (uint64_t g = 0; g < kGroup; ++g) {
                acc[g] =
                    _mm512_fmadd_ps(tailTaps, _mm512_maskz_loadu_ps(mask, p + g * stride + whole), acc[g]);
            }
        }
        for (uint64_t g = 0; g < kGroup; ++g) {
            StoreSum512(acc[g], out, o + g, paired);
        }
    }
    for (; o < outputs; ++o) {
        const float* p = x + o * stride;
        __m512 acc = _mm512_setzero_ps();
        for (uint32_t k = 0; k < whole; k += 16) {
            acc = _mm512_fmadd_ps(_mm512_loadu_ps(w + k), _mm512_loadu_ps(p + k), acc);
        }
        if (rest != 0) {
            acc = _mm512_fmadd_ps(tailTaps, _mm512_maskz_loadu_ps(mask, p + whole), acc);
        }
        StoreSum512(acc, out, o, paired);
    }
}

__attribute__((target("avx2,fma"))) void SlideKernelAvx2(const float* w, const float* x, uint32_t taps,
                                                         uint64_t outputs, float* out, bool paired) {
    if (paired) {
        SlideAvx2<2>(w, x, taps, outputs, out);
    } else {
        SlideAvx2<1>(w, x, taps, outputs, out);
    }
}

EvenOdd DotSse(const float* w, const float* x, uint32_t n) {
    __m128 acc0 = _mm_setzero_ps();
    __m128 acc1 = _mm_setzero_ps();
    uint32_t k = 0;
    for (; k + 8 <= n; k += 8) {
        acc0 = _mm_add_ps(acc0, _mm_mul_ps(_mm_loadu_ps(w + k), _mm_loadu_ps(x + k)));
        acc1 = _mm_add_ps(acc1, _mm_mul_ps(_mm_loadu_ps(w + k + 4), _mm_loadu_ps(x + k + 4)));
    }
    const __m128 acc = _mm_add_ps(acc0, acc1);
    const __m128 pair = _mm_add_ps(acc, _mm_movehl_ps(acc, acc));
    float lanes[4];
    _mm_storeu_ps(lanes, pair);
    EvenOdd sum{lanes[0], lanes[1]};
    for (; k < n; ++k) {
        if ((k & 1u) == 0) {
            sum.even += w[k] * x[k];
        } else {
            sum.odd += w[k] * x[k];
        }
    }
    return sum;
}

void DecimSse(const float* w, const float* x, uint32_t n, uint32_t stride, uint64_t outputs, float* out,
              bool paired) {
    for (uint64_t o = 0; o < outputs; ++o) {
        const EvenOdd sum = DotSse(w, x + o * stride, n);
        if (paired) {
            out[2 * o] = sum.even;
            out[2 * o + 1] = sum.odd;
        } else {
            out[o] = sum.even + sum.odd;
        }
    }
}

bool HasAvx2Fma() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

bool HasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

}  // namespace

void CoreRadioDotProduct::ResolveDecim(const float* w, const float* x, uint32_t n, uint32_t stride,
                                       uint64_t outputs, float* out, bool paired) {
    const DecimKernel kernel = HasAvx512() ? DecimAvx512 : (HasAvx2Fma() ? DecimAvx2 : DecimSse);
    decimKernel_.store(kernel, std::memory_order_relaxed);
    kernel(w, x, n, stride, outputs, out, paired);
}

void CoreRadioDotProduct::SlideWithDecimKernel(const float* w, const float* x, uint32_t taps,
                                               uint64_t outputs, float* out, bool paired) {
    const uint32_t floats = paired ? 2 * taps : taps;
    decimKernel_.load(std::memory_order_relaxed)(w, x, floats, paired ? 2 : 1, outputs, out, paired);
}

void CoreRadioDotProduct::ResolveSlide(const float* w, const float* x, uint32_t taps, uint64_t outputs,
                                       float* out, bool paired) {
    const SlideKernel kernel = HasAvx2Fma() ? SlideKernelAvx2 : SlideWithDecimKernel;
    slideKernel_.store(kernel, std::memory_order_relaxed);
    kernel(w, x, taps, outputs, out, paired);
}

void CoreRadioDotProduct::DecimateRealScalar(const float* taps, const float* x, uint32_t n, uint64_t outputs,
                                             float* out) {
    for (uint64_t o = 0; o < outputs; ++o) {
        out[o] = RealScalar(taps, x + 2 * o, n);
    }
}

void CoreRadioDotProduct::DecimateComplexScalar(const float* pairedTaps, const complex_t* x, uint32_t n,
                                                uint64_t outputs, complex_t* out) {
    for (uint64_t o = 0; o < outputs; ++o) {
        out[o] = ComplexScalar(pairedTaps, x + 2 * o, n);
    }
}

void CoreRadioDotProduct::SlideComplexScalar(const float* pairedTaps, const complex_t* x, uint32_t n,
                                             uint64_t outputs, complex_t* out) {
    for (uint64_t o = 0; o < outputs; ++o) {
        out[o] = ComplexScalar(pairedTaps, x + o, n);
    }
}

CoreRadioDotProduct::EvenOdd CoreRadioDotProduct::Resolve(const float* w, const float* x, uint32_t n) {
    const Kernel kernel = HasAvx2Fma() ? DotAvx2 : DotSse;
    kernel_.store(kernel, std::memory_order_relaxed);
    return kernel(w, x, n);
}

float CoreRadioDotProduct::RealScalar(const float* taps, const float* x, uint32_t n) {
    float sum = 0.0f;
    for (uint32_t k = 0; k < n; ++k) {
        sum += taps[k] * x[k];
    }
    return sum;
}

complex_t CoreRadioDotProduct::ComplexScalar(const float* pairedTaps, const complex_t* x, uint32_t n) {
    complex_t sum{0.0f, 0.0f};
    for (uint32_t k = 0; k < n; ++k) {
        sum.re += pairedTaps[2 * k] * x[k].re;
        sum.im += pairedTaps[2 * k + 1] * x[k].im;
    }
    return sum;
}
