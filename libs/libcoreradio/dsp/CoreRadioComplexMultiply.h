#pragma once

#include <cstdint>

#include "threading/CoreRadioComplex.h"

// acc[k] += x[k] h[k] over complex blocks: the spectrum-times-response step of the
// frequency-domain down-converter, summed straight into the folded spectrum. The fast form uses
// AVX2 with fused multiply-add where the CPU has them (sixteen lanes with AVX-512 where it has
// that, giving the same bits) and the scalar form otherwise; it differs
// from the scalar reference only by the rounding of the fused products. acc may not overlap x or h.
// Multiply writes what MultiplyAccumulate would sum into zeros, bit for bit, without the zeros:
// the first terms of a folded bin need no cleared block to go into.
class CoreRadioComplexMultiply {
public:
    static void MultiplyAccumulate(const complex_t* x, const complex_t* h, complex_t* acc, uint32_t n);
    static void MultiplyAccumulateScalar(const complex_t* x, const complex_t* h, complex_t* acc, uint32_t n);
    static void Multiply(const complex_t* x, const complex_t* h, complex_t* out, uint32_t n);
    static void MultiplyScalar(const complex_t* x, const complex_t* h, complex_t* out, uint32_t n);
};
