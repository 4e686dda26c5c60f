#pragma once

#include <cstdint>

#include "threading/CoreRadioComplex.h"

// Sums of real coefficients times real or complex samples: the inner loop of every FIR filter and
// decimator. The fast forms use AVX2 with fused multiply-add where the CPU has them (found once,
// at the first call) and SSE otherwise; the scalar forms are plain sums, kept as the reference the
// fast ones are held to. The two differ only by the rounding of another summation order.
//
// The complex forms take each coefficient twice (t0, t0, t1, t1, ...), so that the interleaved
// samples are summed as one float array with no shuffling. No pointer needs any alignment.
class CoreRadioDotProduct {
public:
    // sum of taps[k] x[k] for k < n (0 for n = 0).
    static float Real(const float* taps, const float* x, uint32_t n);
    // sum of pairedTaps[2k] x[k] for k < n; pairedTaps holds 2n floats.
    static complex_t Complex(const float* pairedTaps, const complex_t* x, uint32_t n);

    static float RealScalar(const float* taps, const float* x, uint32_t n);
    static complex_t ComplexScalar(const float* pairedTaps, const complex_t* x, uint32_t n);
};
