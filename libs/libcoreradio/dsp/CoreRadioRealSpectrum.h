#pragma once

#include <cstdint>

#include "threading/CoreRadioComplex.h"

// The spectrum of a real block of N = 2h samples from one complex transform of h points, times a
// response, in one pass. The block's samples are taken in pairs as z[m] = x[2m] + j x[2m+1]
// (the float array read as complex values) and transformed to Z; then for k < h, with
// A = Z[k], B = conj(Z[(h - k) mod h]), S = A + B and D = t[k] (A - B):
//
//   out[k]     = r[k]     (S + D)
//   out[k + h] = r[k + h] (S - D)
//
// which is r times the N-point spectrum X when t[k] = -j e^(-j pi k / h) and r is the response
// halved. It saves the half of the forward transform a complex one spends on the zero
// imaginary parts. The fast form uses AVX2 with fused multiply-add where the CPU has them and
// differs from the scalar reference only by the rounding of the fused products. out may not
// overlap the inputs.
class CoreRadioRealSpectrum {
public:
    // The t[k] above for k < h.
    static void MakeTwiddles(complex_t* t, uint32_t half);
    static void UnpackMultiply(const complex_t* z, const complex_t* t, const complex_t* r, complex_t* out,
                               uint32_t half);
    static void UnpackMultiplyScalar(const complex_t* z, const complex_t* t, const complex_t* r,
                                     complex_t* out, uint32_t half);
};
