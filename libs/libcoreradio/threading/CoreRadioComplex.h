#pragma once

// One IQ sample: in-phase (real) part first, then quadrature (imaginary) part. Arrays of
// complex_t are read as interleaved float pairs wherever a float view is needed.
struct complex_t {
    float re;
    float im;
};

static_assert(sizeof(complex_t) == 2 * sizeof(float), "complex_t must be two packed floats");
