#pragma once

#include <cstdint>

#include "threading/CoreRadioComplex.h"

// The phase detector of the engine's phase-locked loops, over a span of samples: each sample p is
// turned by the loop's phasor (c + j s) and the phase of the product is its error,
//   z = p (c + j s),  error = atan2(Im z, Re z)   (CoreRadioFastAtan2, in double precision).
// An error that is not a number (a non-finite sample) is written as 0, so that the loop's state
// stays finite. When turned is not null the products are written there too, as floats. No output
// array may overlap an input.
//
// The fast form runs four samples at a time with AVX2 where the CPU has it; it does the same
// operations in the same order as the scalar form, without fused multiply-adds, so both give the
// same bits. Neither takes locks or allocates.
namespace CoreRadioPhaseDetector {

void Detect(const complex_t* p, const double* cosines, const double* sines, uint32_t n, double* errors,
            complex_t* turned);
void DetectScalar(const complex_t* p, const double* cosines, const double* sines, uint32_t n, double* errors,
                  complex_t* turned);

}  // namespace CoreRadioPhaseDetector
