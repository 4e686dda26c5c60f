#pragma once

#include <atomic>
#include <cstdint>

#include "threading/CoreRadioComplex.h"

// Sums of real coefficients times real or complex samples: the inner loop of every FIR filter and
// decimator. The fast forms use AVX2 with fused multiply-add where the CPU has them (found once,
// at the first call; the block forms AVX-512 where it has that) and SSE otherwise; the scalar forms are plain
// sums, kept as the reference the fast ones are held to. The two differ only by the rounding of another
// summation order.
//
// The complex forms take each coefficient twice (t0, t0, t1, t1, ...), so that the interleaved
// samples are summed as one float array with no shuffling. No pointer needs any alignment.
class CoreRadioDotProduct {
public:
    // sum of taps[k] x[k] for k < n (0 for n = 0).
    static float Real(const float* taps, const float* x, uint32_t n) {
        const EvenOdd sum = kernel_.load(std::memory_order_relaxed)(taps, x, n);
        return sum.even + sum.odd;
    }
    // sum of pairedTaps[2k] x[k] for k < n; pairedTaps holds 2n floats.
    static complex_t Complex(const float* pairedTaps, const complex_t* x, uint32_t n) {
        const EvenOdd sum =
            kernel_.load(std::memory_order_relaxed)(pairedTaps, reinterpret_cast<const float*>(x), 2 * n);
        return {sum.even, sum.odd};
    }

    static float RealScalar(const float* taps, const float* x, uint32_t n);
    static complex_t ComplexScalar(const float* pairedTaps, const complex_t* x, uint32_t n);

    // The outputs of a decimate-by-2 filter over a whole block at once: out[o] is the sum over
    // x[2o ... 2o + n - 1] (Real or Complex above). Several outputs share each load of the taps,
    // which halves the memory traffic of one sum at a time. Every output is summed in the same
    // order whatever its place in the block, so splitting a stream into other blocks changes no
    // bit of it.
    static void DecimateReal(const float* taps, const float* x, uint32_t n, uint64_t outputs, float* out) {
        decimKernel_.load(std::memory_order_relaxed)(taps, x, n, 2, outputs, out, false);
    }
    static void DecimateComplex(const float* pairedTaps, const complex_t* x, uint32_t n, uint64_t outputs,
                                complex_t* out) {
        decimKernel_.load(std::memory_order_relaxed)(pairedTaps, reinterpret_cast<const float*>(x), 2 * n, 4,
                                                     outputs, reinterpret_cast<float*>(out), true);
    }
    // A plain FIR filter over a block: out[o] is the sum over x[o ... o + n - 1], computed as the
    // decimating forms are.
    static void SlideReal(const float* taps, const float* x, uint32_t n, uint64_t outputs, float* out) {
        decimKernel_.load(std::memory_order_relaxed)(taps, x, n, 1, outputs, out, false);
    }
    // The same over complex samples: out[o] is the sum over x[o ... o + n - 1] (Complex above).
    static void SlideComplex(const float* pairedTaps, const complex_t* x, uint32_t n, uint64_t outputs,
                             complex_t* out) {
        decimKernel_.load(std::memory_order_relaxed)(pairedTaps, reinterpret_cast<const float*>(x), 2 * n, 2,
                                                     outputs, reinterpret_cast<float*>(out), true);
    }
    // The same two sums with the outputs side by side in the vector lanes, so that no sum is
    // folded across lanes at its end. Each output is one chain over its taps in a fixed order
    // (those that meet the same vector of samples one after another: taps 0, 8, 16, ..., 1, 9, ...
    // for real samples, 0, 4, 8, ..., 1, 5, ... for complex ones), which lets a few loads of the
    // samples serve many outputs; as with the forms above, splitting a stream into other blocks
    // changes no bit. The FIR lines and the half-band stages run on these.
    static void SlideRealBlock(const float* taps, const float* x, uint32_t n, uint64_t outputs, float* out) {
        slideKernel_.load(std::memory_order_relaxed)(taps, x, n, outputs, out, false);
    }
    static void SlideComplexBlock(const float* pairedTaps, const complex_t* x, uint32_t n, uint64_t outputs,
                                  complex_t* out) {
        slideKernel_.load(std::memory_order_relaxed)(pairedTaps, reinterpret_cast<const float*>(x), n,
                                                     outputs, reinterpret_cast<float*>(out), true);
    }
    static void SlideComplexScalar(const float* pairedTaps, const complex_t* x, uint32_t n, uint64_t outputs,
                                   complex_t* out);
    static void DecimateRealScalar(const float* taps, const float* x, uint32_t n, uint64_t outputs,
                                   float* out);
    static void DecimateComplexScalar(const float* pairedTaps, const complex_t* x, uint32_t n,
                                      uint64_t outputs, complex_t* out);

    // Sum of w[k] x[k] for k < n with the even- and odd-indexed products kept apart (a complex
    // line has real parts at even and imaginary parts at odd indices).
    struct EvenOdd {
        float even;
        float odd;
    };
    using Kernel = EvenOdd (*)(const float* w, const float* x, uint32_t n);
    // Sums over x + o * stride for o < outputs; paired: out gets (even, odd) per output,
    // otherwise their sum.
    using DecimKernel = void (*)(const float* w, const float* x, uint32_t n, uint32_t stride,
                                 uint64_t outputs, float* out, bool paired);
    // Sliding sums of taps samples (complex ones, with paired taps, when paired) over x + o for
    // o < outputs; the outputs lie side by side in the lanes, each summed in one fixed order.
    using SlideKernel = void (*)(const float* w, const float* x, uint32_t taps, uint64_t outputs, float* out,
                                 bool paired);

private:
    // Picks the kernel for this CPU, keeps it for every later call and runs it. Starting from
    // this (a constant) rather than from a load-time choice means a filter run by another static
    // initialiser can never find the kernel unset; callers inline the load and the call.
    static EvenOdd Resolve(const float* w, const float* x, uint32_t n);
    static inline std::atomic<Kernel> kernel_{&Resolve};
    static void ResolveDecim(const float* w, const float* x, uint32_t n, uint32_t stride, uint64_t outputs,
                             float* out, bool paired);
    static inline std::atomic<DecimKernel> decimKernel_{&ResolveDecim};
    static void ResolveSlide(const float* w, const float* x, uint32_t taps, uint64_t outputs, float* out,
                             bool paired);
    // Without AVX2 the slides run as decimations of stride 1.
    static void SlideWithDecimKernel(const float* w, const float* x, uint32_t taps, uint64_t outputs,
                                     float* out, bool paired);
    static inline std::atomic<SlideKernel> slideKernel_{&ResolveSlide};
};
